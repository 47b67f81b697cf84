// Autoplay: a bot that plays like a person, through the same input a person has: it taps the
// play control, taps the screen positions of the body zones of enemies coming for the character
// (seen through the main camera), never taps where a hostage is in the way, and presses the
// result views' controls. It is deliberately imperfect: it reacts late, aims with some spread and
// sometimes hesitates, so some seeds lose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services.h"
#include "platform/views.h"
#include "platform/world.h"

namespace sim {

class Autoplay {
 public:
  Autoplay(platform::World& world, std::uint64_t seed);
  // Decides this frame's input (a tap, at most one) before the world steps.
  void beforeStep();
  // Told of every tap as it is made (time, pixel), so a run can be written out as a script.
  void onTap(std::function<void(double, platform::Vec2)> listener) { onTap_ = std::move(listener); }
  // How many taps it made, control presses included.
  [[nodiscard]] int taps() const noexcept { return taps_; }

 private:
  bool pressControls();
  void shoot();
  void tap(platform::Vec2 at);
  float gaussian();
  // A gaussian offset in pixels: y is drawn first, then x.
  platform::Vec2 jitter(float spreadX, float spreadY);

  platform::World* world_;
  platform::Random random_;
  int taps_ = 0;
  std::function<void(double, platform::Vec2)> onTap_;
  std::string waitingFor_;
  // The result views' and the start view's controls, found again after each scene load.
  std::vector<platform::Ref<platform::Button>> controls_;
  std::vector<platform::GameObject*> enemies_;
  std::vector<platform::GameObject*> hostages_;
  double pressAt_ = 0.0;
  double nextShotAt_ = 0.0;
  // Where each enemy was last frame, to lead moving targets.
  std::unordered_map<const platform::GameObject*, platform::Vec3> lastSeen_;
  std::unordered_map<const platform::GameObject*, platform::Vec3> velocity_;
};

}  // namespace sim
