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

// Progress lines go to `out`, or to `err` when the trace takes standard output; warnings and
// refusals go to `err`.
[[nodiscard]] int runSimulation(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace sim
