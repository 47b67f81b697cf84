// When a run stops: after a number of simulated seconds, and optionally after a number of level
// results, from the options given and what the run plays (a script, or the bot).
#pragma once

#include <cstddef>
#include <optional>

#include "app/shared/input_script.h"
#include "app/sim/options.h"

namespace sim {

// A script run with no --seconds stops this long after its last action.
inline constexpr double kScriptGraceSeconds = 10.0;
// A bot run with no --seconds stops at this many simulated seconds per level asked for, so a
// level the bot cannot finish does not run forever.
inline constexpr double kAutoplaySecondsPerLevel = 600.0;

struct RunLimits {
  double seconds = 0.0;
  std::optional<std::size_t> levels;
  // The seconds were not asked for: reaching them means the bot did not get its results.
  bool secondsAreASafetyCeiling = false;
};

// `script` is none for a bot run or a run with no input; `sceneLevels` is the number of levels
// in the scene's LevelManager (0 without one).
[[nodiscard]] RunLimits runLimits(const Options& options, const shared::InputScript* script,
                                  std::size_t sceneLevels);

}  // namespace sim
