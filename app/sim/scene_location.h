// Where the simulator finds the shipped scene when no --scene is given.
#pragma once

#include <string>

namespace sim {

// assets/game.json under the current directory if it is there, else the one in the source tree
// the simulator was built from.
[[nodiscard]] std::string defaultScenePath();

}  // namespace sim
