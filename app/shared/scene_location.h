// Where the front ends find the shipped scene when no --scene is given.
#pragma once

#include <string>

namespace shared {

// assets/game.json under the current directory if it is there, else the one in the source tree
// the program was built from.
[[nodiscard]] std::string defaultScenePath();

}  // namespace shared
