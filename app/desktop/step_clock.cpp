#include "app/desktop/step_clock.h"

#include <algorithm>

namespace desktop {

int StepClock::advance(double elapsed, bool paused, bool holding) noexcept {
  if (paused || holding) {
    owed_ = 0.0;
    return 0;
  }
  owed_ = std::min(owed_ + std::max(elapsed, 0.0), maxCatchUp_);
  int steps = 0;
  while (owed_ >= step_) {
    owed_ -= step_;
    ++steps;
  }
  return steps;
}

}  // namespace desktop
