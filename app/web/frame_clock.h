// FrameClock: turns the page's clock into whole fixed game steps. The browser calls us once per
// display refresh at whatever rate it has (60, 90, 120 Hz, slower when busy); the game always
// advances by its fixed step, as often as the time that passed asks for.
#pragma once

namespace web {

class FrameClock {
 public:
  // `step` in seconds; at most `maxSteps` a call, so that a slow frame, or a tab coming back
  // from the background, does not stall the page catching up.
  FrameClock(double step, int maxSteps) noexcept : step_(step), maxSteps_(maxSteps) {}

  // The number of steps due at this page time (milliseconds). The first call starts the clock.
  [[nodiscard]] int advance(double nowMilliseconds) noexcept;
  // Forgets the time since the last call: the next call starts the clock again and brings no
  // steps, so a paused (hidden) page loses no game time and catches up nothing.
  void restart() noexcept {
    started_ = false;
    pending_ = 0.0;
  }

 private:
  double step_;
  int maxSteps_;
  double lastMilliseconds_ = 0.0;
  double pending_ = 0.0;
  bool started_ = false;
};

}  // namespace web
