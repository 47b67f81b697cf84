// A headless run: loads the scene into a world on a fixed frame step, feeds it a script or the
// bot, writes the trace and prints a line per level result, until a limit is reached.
#pragma once

#include <ostream>

#include "app/sim/options.h"

namespace sim {

// Exit codes of a run.
inline constexpr int kExitFinished = 0;
inline constexpr int kExitTraceFailed = 1;
inline constexpr int kExitRefused = 2;  // bad options, input script or scene

// A script run with no --seconds stops this long after its last action.
inline constexpr double kScriptGraceSeconds = 10.0;
// A bot run with no --seconds stops at this many simulated seconds per level asked for, so a
// level the bot cannot finish does not run forever.
inline constexpr double kAutoplaySecondsPerLevel = 600.0;

// Progress lines go to `out`, or to `err` when the trace takes standard output; warnings and
// refusals go to `err`.
[[nodiscard]] int runSimulation(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace sim
