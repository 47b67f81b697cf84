// The desktop front end's two runs: play in a window at real time, or render a fixed number of
// frames off screen and save the last as a PNG. Both return the process exit code.
#pragma once

#include <ostream>

#include "app/desktop/options.h"

namespace desktop {

[[nodiscard]] int runWindow(const Options& options, std::ostream& out, std::ostream& err);
[[nodiscard]] int runScreenshot(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace desktop
