/*
 * Turns the arguments into one of four actions and returns its exit code; a refused command line
 * prints its error to `err` and runs nothing.
 */
#include "app/sim/command_line.h"

#include "app/sim/options.h"
#include "app/sim/report.h"
#include "app/sim/run.h"
#include "app/sim/scene_check.h"

namespace sim {

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.options) {
    err << "insect-sim: " << parsed.error << "\n";
    return kExitRefused;
  }
  switch (parsed.options->mode) {
    case Mode::Help:
      out << usageText();
      return kExitFinished;
    case Mode::Check:
      return runSceneCheck(parsed.options->checkFile, out);
    case Mode::Report:
      return runReport(*parsed.options, out, err);
    case Mode::Run:
      // A run leaves the switch for the return below it, which ends the function.
      break;
  }
  return runSimulation(*parsed.options, out, err);
}

}  // namespace sim
