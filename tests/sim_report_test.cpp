// The balance report on a small two-level scene: its figures are what the runs add up to, the
// same whatever the number of worker processes, remade alike from merged JSON; bad input is one
// line and exit code 2 with no file written, and an interrupted report leaves no file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/sim/command_line.h"
#include "app/sim/options.h"
#include "app/sim/report_figures.h"
#include "app/sim/report_runs.h"
#include "flow/game_types.h"
#include "platform/scene_description.h"
#include "tests/test_files.h"

// Runs the report through the command line and holds the JSON and HTML it writes against figures
// worked out separately or against another report. Most tests call sim in this process with the
// output caught in strings; the interruption test starts the built binary instead, as it needs a
// process it can signal. Each fixture test gets an empty directory of its own, so files() tells
// exactly what a command left behind.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kSmallScene = std::string(TEST_SCENES_DIR) + "/report_two_levels.json";
// The figures test needs at least one win on each level and one loss over both, so a smaller count
// can make it fail with nothing wrong in the report.
constexpr int kSeeds = 8;

struct SimRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The arguments start with the first option; the program's name is not among them, unlike in the
// argv built for the spawned binary.
SimRun sim(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  SimRun r;
  r.code = sim::runCommandLine(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

class ReportTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir_ =
        fs::temp_directory_path() / ("report-test-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a killed earlier run with the same process id may have left, since the tests
    // count the files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  nlohmann::json json(const std::string& name) const {
    return nlohmann::json::parse(testing_support::readFile(dir_ / name));
  }
  // Directory order is unspecified, hence the sort. Temporary files are listed too, which the
  // interruption test relies on.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Worked out apart from sim::quantile, so that the two check each other. An even count takes the
// mean of the middle two: 1, 2, 3, 4 gives 2.5. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

TEST_F(ReportTest, FiguresAreWhatTheLevelsRunsAddUpTo) {
  const SimRun r = sim({"--scene", kSmallScene, "--report", path("balance.html"), "--seeds",
                        std::to_string(kSeeds), "--jobs", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Only the page was named; the JSON goes beside it under the same stem.
  EXPECT_EQ(files(), (std::vector<std::string>{"balance.html", "balance.json"}));
  const nlohmann::json report = json("balance.json");
  ASSERT_EQ(report["levels"].size(), 2u);

  // Each level played again here, seed by seed, in this process. The report rounds its figures
  // to two decimals, hence the tolerance of 0.006.
  game::registerGameTypes();
  const auto scene = platform::loadSceneFile(kSmallScene);
  int lossesSeen = 0;
  for (int level = 1; level <= 2; ++level) {
    const nlohmann::json& figures = report["levels"][level - 1];
    EXPECT_EQ(figures["level"], level);
    ASSERT_EQ(figures["results"].size(), static_cast<std::size_t>(kSeeds));
    int won = 0;
    int enemyReached = 0;
    int hostageHit = 0;
    int throws = 0;
    int kills = 0;
    std::vector<double> winTimes;
    for (int s = 0; s < kSeeds; ++s) {
      // The command line gave no --seed, so the report's seeds start at 1, and default settings
      // must match what it used.
      const sim::LevelRun run = sim::playLevel(scene, level, 1 + s, sim::RunSettings{});
      const nlohmann::json& listed = figures["results"][s];
      EXPECT_EQ(listed["seed"], 1 + s);
      EXPECT_EQ(listed["outcome"], sim::outcomeName(run.outcome));
      // Compared without the 0.006 allowance: the list of runs must carry the time itself, not a
      // rounded one.
      EXPECT_DOUBLE_EQ(listed["seconds"].get<double>(), run.seconds);
      EXPECT_EQ(listed["throws"], run.throws);
      EXPECT_EQ(listed["kills"], run.kills);
      EXPECT_GT(run.throws, 0);
      won += run.outcome == sim::RunOutcome::Won;
      enemyReached += run.outcome == sim::RunOutcome::EnemyReached;
      hostageHit += run.outcome == sim::RunOutcome::HostageHit;
      throws += run.throws;
      kills += run.kills;
      if (run.outcome == sim::RunOutcome::Won) winTimes.push_back(run.seconds);
    }
    // Counts each run that was not won, whatever its outcome.
    lossesSeen += kSeeds - won;
    EXPECT_EQ(figures["runs"], kSeeds);
    EXPECT_EQ(figures["won"], won);
    // Rounding to two decimals is off by at most 0.005: 3 wins of 8 are 0.375 and may be listed as
    // 0.38.
    EXPECT_NEAR(figures["winRate"].get<double>(), static_cast<double>(won) / kSeeds, 0.006);
    EXPECT_EQ(figures["losses"]["enemyReached"], enemyReached);
    EXPECT_EQ(figures["losses"]["hostageHit"], hostageHit);
    EXPECT_EQ(figures["throws"], throws);
    EXPECT_EQ(figures["kills"], kills);
    // Guards the division below.
    ASSERT_GT(kills, 0);
    EXPECT_NEAR(figures["throwsPerKill"].get<double>(), static_cast<double>(throws) / kills, 0.006);
    // Without a win there is no median, and min_element would give an end iterator that must not
    // be read.
    ASSERT_FALSE(winTimes.empty());
    EXPECT_NEAR(figures["winSeconds"]["median"].get<double>(), median(winTimes), 0.006);
    EXPECT_NEAR(figures["winSeconds"]["fastest"].get<double>(),
                *std::min_element(winTimes.begin(), winTimes.end()), 0.006);
    EXPECT_NEAR(figures["winSeconds"]["slowest"].get<double>(),
                *std::max_element(winTimes.begin(), winTimes.end()), 0.006);
  }
  EXPECT_GT(lossesSeen, 0) << "the second level is made to be lost now and then";

  const std::string page = testing_support::readFile(dir_ / "balance.html");
  EXPECT_NE(page.find("<svg"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos) << "a page with nothing to fetch or run";
  EXPECT_NE(page.find("<title>level 2: "), std::string::npos);
  EXPECT_NE(r.out.find("report: 16 runs of 2 levels"), std::string::npos) << r.out;
}

// Array comparison in JSON depends on order, so neither the figures nor the order of levels and
// results may show which worker finished first.
TEST_F(ReportTest, TheSameFiguresWhateverTheNumberOfWorkers) {
  ASSERT_EQ(
      sim({"--scene", kSmallScene, "--report", path("one.html"), "--seeds", "3", "--jobs", "1"})
          .code,
      0);
  ASSERT_EQ(
      sim({"--scene", kSmallScene, "--report", path("five.html"), "--seeds", "3", "--jobs", "5"})
          .code,
      0);
  EXPECT_EQ(json("one.json")["levels"], json("five.json")["levels"]);
}

TEST_F(ReportTest, ReportsOfLevelRangesMergeIntoTheWholeReport) {
  ASSERT_EQ(sim({"--scene", kSmallScene, "--report", path("all.html"), "--seeds", "3"}).code, 0);
  ASSERT_EQ(sim({"--scene", kSmallScene, "--report", path("first.html"), "--seeds", "3",
                 "--report-levels", "1"})
                .code,
            0);
  ASSERT_EQ(sim({"--scene", kSmallScene, "--report", path("second.html"), "--seeds", "3",
                 "--report-levels", "2-2"})
                .code,
            0);
  // What jq -s '{levels: map(.levels) | add}' makes of the two parts.
  nlohmann::json merged;
  merged["levels"] = json("first.json")["levels"];
  // Held in a variable on purpose: looping straight over json("second.json")["levels"] would leave
  // the loop with a reference into a temporary already destroyed.
  const nlohmann::json second = json("second.json");
  // Appends level by level; pushing the whole array would nest it as one element.
  for (const auto& level : second["levels"]) merged["levels"].push_back(level);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next command reads it.
  std::ofstream(path("merged.json")) << merged.dump();
  const SimRun r = sim({"--report", path("remade.html"), "--report-from", path("merged.json")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(json("remade.json")["levels"], json("all.json")["levels"]);
}

TEST_F(ReportTest, BadInputIsOneLineAndCode2WithNothingWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string html = path("r.html");
  // The cases share one directory, as none may create a file. The page name r.json is refused
  // because the report's own JSON would need that name.
  const std::vector<Case> cases = {
      {{"--scene", kSmallScene, "--report", html, "--seeds", "0"}, "--seeds: expected"},
      {{"--scene", kSmallScene, "--report", html, "--seeds", "2", "--report-levels", "3"},
       "level 3 is past the scene's 2 levels"},
      {{"--scene", kSmallScene, "--report", html, "--seeds", "2", "--report-levels", "0"},
       "--report-levels: expected"},
      {{"--scene", kSmallScene, "--report", html, "--seeds", "2", "--report-levels", "2-1"},
       "--report-levels: expected"},
      {{"--scene", kSmallScene, "--report", path("missing/r.html"), "--seeds", "2"},
       "cannot write"},
      {{"--scene", kSmallScene, "--report", path("r.json"), "--seeds", "2"},
       "give the page's name"},
      {{"--scene", kSmallScene, "--report", html}, "--seeds N must say"},
      {{"--scene", kSmallScene, "--report", html, "--seeds", "2", "--autoplay"},
       "cannot be used with --report"},
      {{"--scene", kSmallScene, "--seeds", "2"}, "--seeds belongs to --report"},
      {{"--report", html, "--report-from", path("absent.json")}, "cannot read"},
  };
  for (const Case& c : cases) {
    const SimRun r = sim(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(files().empty()) << c.message << ": " << files().size() << " files left";
  }
}

TEST_F(ReportTest, AnInterruptedReportLeavesNoFileBehind) {
  const std::string html = path("long.html");
  // 200000 runs in all, so that the work is still going on when the signal comes.
  std::vector<std::string> args = {SIM_BINARY, "--report", html,       "--seeds",
                                   "100000",   "--jobs",   "2",        "--report-levels",
                                   "1-2",      "--scene",  kSmallScene};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, 0 on success.
  ASSERT_EQ(::posix_spawn(&pid, SIM_BINARY, nullptr, nullptr, argv.data(), environ), 0);
  // Interrupted while its runs go on: the files it is writing exist by then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (files().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // EXPECT, not ASSERT: leaving the test here would skip the signal and the wait, and the child
  // would run on.
  EXPECT_EQ(files().size(), 2u) << "the report's temporary files never appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGINT);
  int status = 0;
  // Waits for the child's end first, as it may still be removing its files until then.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Both death by the signal and an exit with a nonzero code pass; only a normal success fails.
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(files().empty()) << files().front();
}

TEST(ReportOptions, UsageNamesTheReportsOptions) {
  const SimRun r = sim({"--help"});
  for (const char* option : {"--report", "--seeds", "--report-levels", "--report-from", "--jobs"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

TEST(ReportFigures, QuantilesInterpolateBetweenNeighbours) {
  struct Case {
    std::vector<double> values;
    double q;
    double expected;
  };
  // Unsorted values are allowed, and the place is q times (n - 1): for four values and 0.25 it is
  // 0.75, three quarters of the way from 1 to 2, so 1.75. No values give 0.
  const std::vector<Case> cases = {
      {{3.0}, 0.5, 3.0},
      {{4.0, 1.0, 3.0}, 0.5, 3.0},
      {{1.0, 2.0, 3.0, 4.0}, 0.5, 2.5},
      {{1.0, 2.0, 3.0, 4.0}, 0.25, 1.75},
      {{5.0, 1.0}, 0.0, 1.0},
      {{5.0, 1.0}, 1.0, 5.0},
      {{}, 0.5, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(sim::quantile(c.values, c.q), c.expected);
}

}  // namespace
