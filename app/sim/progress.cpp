/*
 * Turns level results into the printed progress lines, matching each noun to its count and
 * formatting times with secondsText.
 */
#include "app/sim/progress.h"

namespace sim {

namespace {

// The caller supplies both wordings, so irregular plurals work: 1 gives "1 enemy killed", while 0
// gives "0 enemies killed".
std::string count(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string levelLine(const LevelResult& r) {
  return "level " + std::to_string(r.number) + " (index " + std::to_string(r.index) +
         "): " + (r.won ? "won" : "lost") + " at " + secondsText(r.time) + ", " +
         count(r.throws, "throw", "throws") + ", " +
         count(r.enemiesKilled, "enemy killed", "enemies killed");
}

std::string totalsLine(const std::vector<LevelResult>& results, double simulatedSeconds,
                       int unfinishedThrows, int unfinishedKills) {
  long long won = 0;
  // The level the run stopped in has no result, so it adds throws and kills but no level, win or
  // loss.
  long long throws = unfinishedThrows;
  long long killed = unfinishedKills;
  for (const auto& r : results) {
    won += r.won ? 1 : 0;
    throws += r.throws;
    killed += r.enemiesKilled;
  }
  const auto levels = static_cast<long long>(results.size());
  return "totals: " + count(levels, "level", "levels") + ", " + std::to_string(won) + " won, " +
         std::to_string(levels - won) + " lost, " + secondsText(simulatedSeconds) + " simulated, " +
         count(throws, "throw", "throws") + ", " + count(killed, "enemy killed", "enemies killed");
}

}  // namespace sim
