// insect-sim: the game run headless, for tests, bots, level checks and benchmarks. Everything it
// does lives in app/sim; see docs/sim.md for the command line.
#include <iostream>
#include <string>
#include <vector>

#include "app/sim/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return sim::runCommandLine(args, std::cout, std::cerr);
}
