// What the page's address asks of the game, handed to main as arguments by the page's script:
//   --test               install the read-only test hook (the address has ?test or #test)
//   --steps-per-frame N  advance exactly N fixed steps each displayed frame, whatever the clock
//                        says (?test&fast gives 3), 1 to 8: game time then moves with the frames,
//                        so a test's taps land the same number of steps later on a slow machine
// Anything else is ignored: an address is not a command line a person typed.
#pragma once

#include <string>
#include <vector>

namespace web {

struct PageOptions {
  bool testHook = false;
  int stepsPerFrame = 0;  // 0: as many as the page's clock asks for
};

inline constexpr int kMaxStepsPerFrame = 8;

[[nodiscard]] PageOptions parsePageOptions(const std::vector<std::string>& args);

}  // namespace web
