// StepClock: how many fixed game steps the window runs for the real time that passed. A long
// stall is not caught up frame by frame; while the window is paused (out of focus, minimised)
// or the presentation holds the picture (a hit-stop), no step runs and none is owed afterwards.
#pragma once

namespace desktop {

class StepClock {
 public:
  explicit StepClock(double step, double maxCatchUp = 0.25)
      : step_(step), maxCatchUp_(maxCatchUp) {}

  // The steps due now, `elapsed` real seconds after the last call.
  [[nodiscard]] int advance(double elapsed, bool paused, bool holding) noexcept;

 private:
  double step_;
  double maxCatchUp_;
  double owed_ = 0.0;
};

}  // namespace desktop
