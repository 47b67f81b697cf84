// The balance report's figures: per level, what its runs add up to (win rate, time to a win,
// throws per kill, how the losses happened), and the report's JSON form, which keeps every run so
// that reports made on several machines can be merged and summed up again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/sim/report_runs.h"

namespace sim {

struct LevelFigures {
  int level = 1;
  int runs = 0;
  int won = 0;
  int enemyReached = 0;
  int hostageHit = 0;
  int unfinished = 0;
  double winRate = 0.0;  // 0 to 1
  // Simulated seconds from the load to the win view, over the won runs (all 0 without a win).
  double medianWinSeconds = 0.0;
  double quartileLowSeconds = 0.0;
  double quartileHighSeconds = 0.0;
  double fastestWinSeconds = 0.0;
  double slowestWinSeconds = 0.0;
  int throws = 0;
  int kills = 0;
  double throwsPerKill = 0.0;  // 0 when nothing was killed
  double simulatedSeconds = 0.0;
};

// One entry per level that has runs, in level order.
[[nodiscard]] std::vector<LevelFigures> levelFigures(const std::vector<LevelRun>& runs);

// The median of the values (sorted or not), the mean of the middle two for an even count; by
// linear interpolation between neighbours for the quartiles (q from 0 to 1).
[[nodiscard]] double quantile(std::vector<double> values, double q);

struct ReportInfo {
  std::string scene;  // the scene file as given
  int seeds = 0;      // seeds per level
  std::uint64_t firstSeed = 1;
  int fps = 60;
  double wallSeconds = 0.0;  // 0 for a report made from another report's runs
  int workers = 0;
};

[[nodiscard]] std::string reportJson(const ReportInfo& info, const std::vector<LevelRun>& runs,
                                     const std::vector<LevelFigures>& figures);
// Reads the runs of a report's JSON (levels[].runs[]); false, with `error`, for a file that is
// not one.
[[nodiscard]] bool readReportRuns(const std::string& text, ReportInfo& info,
                                  std::vector<LevelRun>& runs, std::string& error);

}  // namespace sim
