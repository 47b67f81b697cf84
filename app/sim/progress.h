// The progress lines a run prints: one per level result and a closing line of totals. They hold
// simulated times only, so the same run prints the same lines.
#pragma once

#include <string>
#include <vector>

#include "app/shared/seconds_text.h"
#include "app/sim/level_results.h"

namespace sim {

// "84.53 s": simulated seconds as every line of the simulator prints them.
using shared::secondsText;
// "level 3 (index 2): won at 84.53 s, 14 throws, 5 enemies killed"
[[nodiscard]] std::string levelLine(const LevelResult& result);
// "totals: 12 levels, 10 won, 2 lost, 1002.40 s simulated, 160 throws, 55 enemies killed";
// throws and kills are those of the level results, plus those of a level the run stopped in.
[[nodiscard]] std::string totalsLine(const std::vector<LevelResult>& results,
                                     double simulatedSeconds, int unfinishedThrows = 0,
                                     int unfinishedKills = 0);

}  // namespace sim
