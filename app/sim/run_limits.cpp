/*
 * Picks the stopping time by precedence: seconds asked for, then the bot's ceiling, then the
 * script's end.
 */
#include "app/sim/run_limits.h"

namespace sim {

RunLimits runLimits(const Options& o, const shared::InputScript* script, std::size_t sceneLevels) {
  RunLimits limits;
  if (o.levels) limits.levels = static_cast<std::size_t>(*o.levels);
  if (o.seconds) {
    limits.seconds = *o.seconds;
    return limits;
  }
  if (o.autoplay) {
    if (!limits.levels) limits.levels = sceneLevels > 0 ? sceneLevels : 1;
    // Three levels give 3 * 600 = 1800 seconds.
    limits.seconds = static_cast<double>(*limits.levels) * kAutoplaySecondsPerLevel;
    limits.secondsAreASafetyCeiling = true;
    return limits;
  }
  // Takes the final list entry as the latest; without actions 10 seconds remain.
  const double last =
      script != nullptr && !script->actions.empty() ? script->actions.back().time : 0.0;
  limits.seconds = last + kScriptGraceSeconds;
  return limits;
}

}  // namespace sim
