/*
 * Prints a time with two decimals, so 84.526 gives "84.53 s".
 */
#include "app/shared/seconds_text.h"

#include <cstdio>

namespace shared {

std::string secondsText(double seconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
  return buffer;
}

}  // namespace shared
