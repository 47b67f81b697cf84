// The simulator's entry point behind main(): reads the command line and runs what it asks for
// (a headless run, a scene check, or the usage text).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sim {

// `args` excludes the program name; returns the process exit code.
[[nodiscard]] int runCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err);

}  // namespace sim
