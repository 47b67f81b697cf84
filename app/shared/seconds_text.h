// Simulated times as the front ends print them in progress lines and warnings: "84.53 s".
#pragma once

#include <string>

namespace shared {

[[nodiscard]] std::string secondsText(double seconds);

}  // namespace shared
