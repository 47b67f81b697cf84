// FeedbackFrame: what the front end's presentation adds to one drawn frame on top of the world:
// the camera's shake and its turn towards a loss's cause, the white flash and scale punch of the
// enemy hit, pop texts, insect bursts, the result panel's text and confetti, the level's progress
// and the mute control. Plain data, filled by app/presentation and read by the renderer.
#pragma once

#include <array>
#include <cstddef>

#include "platform/math.h"

namespace platform {
class GameObject;
class Label;
}  // namespace platform

namespace render {

struct PopText {
  platform::Vec3 position{0.0f};  // world point it rises from
  float age = 0.0f;               // seconds since it appeared
  const char* text = "";
};

// Specks flung from an eaten zone the way the insect was going.
struct Burst {
  platform::Vec3 position{0.0f};
  platform::Vec3 direction{0.0f, 0.0f, 1.0f};  // unit, world
  float age = 0.0f;
  unsigned seed = 0;
};

enum class ResultPanel { None, Win, Lose };

struct FeedbackFrame {
  static constexpr float kPopSeconds = 0.7f;
  static constexpr float kBurstSeconds = 0.5f;

  platform::Vec2 shake{0.0f};  // camera-space offset, world units: x right, y up
  // A world point the camera turns towards (a loss's cause), by this weight 0..1.
  platform::Vec3 lookAt{0.0f};
  float lookWeight = 0.0f;

  // The enemy hit: its object (and everything under it) drawn lighter and scaled about `centre`.
  const platform::GameObject* hitObject = nullptr;
  float flash = 0.0f;  // 0..1 towards white
  float punch = 1.0f;  // scale factor
  platform::Vec3 punchCentre{0.0f};

  std::array<PopText, 4> pops{};
  std::size_t popCount = 0;
  std::array<Burst, 6> bursts{};
  std::size_t burstCount = 0;

  ResultPanel result = ResultPanel::None;
  const char* resultCause = "";  // the lose view's line naming the cause, empty if none
  float resultAge = 0.0f;        // seconds since the result view showed

  float progress = -1.0f;  // 0..1 along the level's path; below 0 for none

  bool muteShown = false;
  bool muted = false;

  // The game's own user-interface objects the panels dress up (none: drawn as the scene says).
  const platform::GameObject* winView = nullptr;
  const platform::GameObject* loseView = nullptr;
  const platform::Label* levelLabel = nullptr;  // drawn last, above every view
};

// Where the mute control sits, in reference pixels (1080 x 1920): the start view's top right.
inline constexpr float kMuteRect[4] = {930.0f, 60.0f, 110.0f, 110.0f};

}  // namespace render
