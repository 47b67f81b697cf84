/*
 * Scans the arguments once, left to right; when an option is repeated, the last valid value
 * stands.
 */
#include "app/web/page_options.h"

#include <cstdlib>

namespace web {

PageOptions parsePageOptions(const std::vector<std::string>& args) {
  PageOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--test") {
      options.testHook = true;
    } else if (args[i] == "--steps-per-frame" && i + 1 < args.size()) {
      // "abc" gives 0, which the range test drops; "3x" counts as 3.
      const long steps = std::strtol(args[++i].c_str(), nullptr, 10);
      if (steps >= 1 && steps <= kMaxStepsPerFrame) options.stepsPerFrame = static_cast<int>(steps);
    }
  }
  return options;
}

}  // namespace web
