#include "app/web/frame_clock.h"

namespace web {

namespace {
constexpr double kTolerance = 1e-7;
}  // namespace

int FrameClock::advance(double nowMilliseconds) noexcept {
  if (!started_) {
    started_ = true;
    lastMilliseconds_ = nowMilliseconds;
    return 0;
  }
  const double elapsed = (nowMilliseconds - lastMilliseconds_) / 1000.0;
  lastMilliseconds_ = nowMilliseconds;
  if (elapsed > 0.0) pending_ += elapsed;
  int steps = 0;
  // The tolerance keeps a display refresh of exactly one step from rounding down to none.
  while (pending_ >= step_ - kTolerance && steps < maxSteps_) {
    pending_ -= step_;
    ++steps;
  }
  // What could not be caught up is dropped: the game slows down instead of running in bursts.
  if (steps == maxSteps_ && pending_ >= step_) pending_ = 0.0;
  if (pending_ < 0.0) pending_ = 0.0;
  return steps;
}

}  // namespace web
