/*
 * Condenses single runs into figures per level, and converts runs and figures to and from the
 * report's JSON. levelFigures groups the runs and uses quantile for the winning times; reportJson
 * writes those figures next to the runs they came from. readReportRuns takes back only the runs
 * and a few settings, so a remade report computes its figures afresh.
 */
#include "app/sim/report_figures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

namespace sim {

// Interpolates linearly between the two nearest sorted values; q must lie in [0, 1]. For 10, 20,
// 30, 40 and q = 0.25 the position is 0.75, which gives 17.5. Taking the vector by value lets it
// sort without disturbing the caller's order.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  // At q = 1, or with a single value, low is already the last index, so high is held there.
  const std::size_t high = std::min(low + 1, values.size() - 1);
  const double t = at - static_cast<double>(low);
  return values[low] * (1.0 - t) + values[high] * t;
}

std::vector<LevelFigures> levelFigures(const std::vector<LevelRun>& runs) {
  // The map puts the levels in ascending order whatever order the runs have. The pointers stay
  // valid because runs is not changed here.
  std::map<int, std::vector<const LevelRun*>> byLevel;
  for (const LevelRun& r : runs) byLevel[r.level].push_back(&r);
  std::vector<LevelFigures> out;
  for (const auto& [level, list] : byLevel) {
    LevelFigures f;
    f.level = level;
    std::vector<double> wins;
    for (const LevelRun* r : list) {
      ++f.runs;
      f.throws += r->throws;
      f.kills += r->kills;
      f.simulatedSeconds += r->seconds;
      switch (r->outcome) {
        case RunOutcome::Won:
          ++f.won;
          wins.push_back(r->seconds);
          break;
        case RunOutcome::EnemyReached:
          ++f.enemyReached;
          break;
        case RunOutcome::HostageHit:
          ++f.hostageHit;
          break;
        case RunOutcome::Unfinished:
          ++f.unfinished;
          break;
      }
    }
    // A level enters the map only with a run, so the divisor is at least 1.
    f.winRate = static_cast<double>(f.won) / static_cast<double>(f.runs);
    // Times describe wins only; without a win these fields keep their initial values.
    if (!wins.empty()) {
      f.medianWinSeconds = quantile(wins, 0.5);
      f.quartileLowSeconds = quantile(wins, 0.25);
      f.quartileHighSeconds = quantile(wins, 0.75);
      f.fastestWinSeconds = *std::min_element(wins.begin(), wins.end());
      f.slowestWinSeconds = *std::max_element(wins.begin(), wins.end());
    }
    // 30 throws for 12 kills give 2.5; with no kills, 0 avoids a division by zero.
    f.throwsPerKill = f.kills > 0 ? static_cast<double>(f.throws) / f.kills : 0.0;
    out.push_back(f);
  }
  return out;
}

namespace {

// Two decimals are all a figure of simulated seconds or a rate needs.
double rounded(double v) {
  return std::round(v * 100.0) / 100.0;
}

}  // namespace

std::string reportJson(const ReportInfo& info, const std::vector<LevelRun>& runs,
                       const std::vector<LevelFigures>& figures) {
  // ordered_json keeps the keys in the order they are added here, where the plain json type would
  // sort them.
  nlohmann::ordered_json j;
  j["scene"] = info.scene;
  j["seeds"] = info.seeds;
  j["firstSeed"] = info.firstSeed;
  j["fps"] = info.fps;
  if (info.wallSeconds > 0.0) {
    j["wallSeconds"] = rounded(info.wallSeconds);
    j["workers"] = info.workers;
  }
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const LevelFigures& f : figures) {
    nlohmann::ordered_json l;
    l["level"] = f.level;
    l["runs"] = f.runs;
    l["won"] = f.won;
    l["winRate"] = rounded(f.winRate);
    l["losses"] = {{"enemyReached", f.enemyReached},
                   {"hostageHit", f.hostageHit},
                   {"unfinished", f.unfinished}};
    l["winSeconds"] = {{"median", rounded(f.medianWinSeconds)},
                       {"quartileLow", rounded(f.quartileLowSeconds)},
                       {"quartileHigh", rounded(f.quartileHighSeconds)},
                       {"fastest", rounded(f.fastestWinSeconds)},
                       {"slowest", rounded(f.slowestWinSeconds)}};
    l["throws"] = f.throws;
    l["kills"] = f.kills;
    l["throwsPerKill"] = rounded(f.throwsPerKill);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LevelRun& r : runs) {
      if (r.level != f.level) continue;
      // Full precision, so that a report remade from these runs gives the same figures.
      list.push_back({{"seed", r.seed},
                      {"outcome", outcomeName(r.outcome)},
                      {"seconds", r.seconds},
                      {"throws", r.throws},
                      {"kills", r.kills}});
    }
    l["results"] = std::move(list);
    levels.push_back(std::move(l));
  }
  j["levels"] = std::move(levels);
  return j.dump(1) + "\n";
}

// On failure, error names the offending entry and runs may already hold the entries before it, so
// use runs only after true is returned.
bool readReportRuns(const std::string& text, ReportInfo& info, std::vector<LevelRun>& runs,
                    std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // check reports.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  const auto levels = j.find("levels");
  if (levels == j.end() || !levels->is_array()) {
    error = "no \"levels\" list";
    return false;
  }
  info.scene = j.value("scene", std::string());
  info.fps = j.value("fps", 60);
  info.firstSeed = j.value("firstSeed", std::uint64_t{1});
  runs.clear();
  std::map<int, int> perLevel;
  for (std::size_t i = 0; i < levels->size(); ++i) {
    const nlohmann::json& l = (*levels)[i];
    const std::string where = "levels[" + std::to_string(i) + "]";
    // The order matters: each key is known to exist before it is looked up, because operator[] on
    // a const object requires the key to be present.
    if (!l.is_object() || !l.contains("level") || !l["level"].is_number_integer() ||
        l["level"].get<int>() < 1 || !l.contains("results") || !l["results"].is_array()) {
      error = where + ": expected an object with a \"level\" number from 1 and a \"results\" list";
      return false;
    }
    const int level = l["level"].get<int>();
    for (std::size_t k = 0; k < l["results"].size(); ++k) {
      const nlohmann::json& r = l["results"][k];
      LevelRun run;
      run.level = level;
      // The seed must be unsigned, so a negative one is refused; seconds may be written as a whole
      // number or a fraction.
      const bool shaped = r.is_object() && r.contains("seed") && r["seed"].is_number_unsigned() &&
                          r.contains("outcome") && r["outcome"].is_string() &&
                          r.contains("seconds") && r["seconds"].is_number() &&
                          r.contains("throws") && r["throws"].is_number_integer() &&
                          r.contains("kills") && r["kills"].is_number_integer();
      if (!shaped || !outcomeFromName(r["outcome"].get<std::string>(), run.outcome)) {
        error = where + ".results[" + std::to_string(k) +
                "]: expected seed, outcome (\"won\", \"enemy reached\", \"hostage hit\" or "
                "\"unfinished\"), seconds, throws and kills";
        return false;
      }
      run.seed = r["seed"].get<std::uint64_t>();
      run.seconds = r["seconds"].get<double>();
      run.throws = r["throws"].get<int>();
      run.kills = r["kills"].get<int>();
      runs.push_back(run);
      ++perLevel[level];
    }
  }
  // Taken from the runs themselves, not from the file's "seeds": levels with 5 and 3 runs give 5,
  // and no runs give 0.
  info.seeds = 0;
  for (const auto& [level, count] : perLevel) info.seeds = std::max(info.seeds, count);
  return true;
}

}  // namespace sim
