// The balance report command (--report FILE --seeds N): the bot plays every level (or a range of
// them) with N seeds, in worker processes on every core, and the figures are written as an HTML
// page and, beside it, as JSON. The files appear whole or not at all.
#pragma once

#include <ostream>
#include <string>

#include "app/sim/options.h"

namespace sim {

// The JSON file written beside the page: its name with the extension replaced by ".json".
[[nodiscard]] std::string reportJsonPath(const std::string& htmlPath);

// Exit code 0 when written; 1 when a run or the writing failed; 2 for a bad level range, a scene
// that cannot be loaded, an input report that cannot be read, or a file that cannot be written.
[[nodiscard]] int runReport(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace sim
