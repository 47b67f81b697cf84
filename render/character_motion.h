// CharacterMotion: the little life the renderer gives characters (objects with an animation
// controller) in place of skeletal clips: a bob and a sway while their "Run" parameter is on,
// a hop when their "Jump" or "Happy" trigger is set. Only the drawing moves: transforms, and
// so colliders and the camera, stay where the game put them.
#pragma once

#include "platform/math.h"

namespace render {

inline constexpr double kJumpSeconds = 0.6;
inline constexpr float kJumpHeight = 1.1f;
inline constexpr double kHappyHopSeconds = 0.45;
inline constexpr float kHappyHopHeight = 0.45f;
inline constexpr float kRunBobHeight = 0.07f;
inline constexpr float kRunSwayRadians = 0.045f;

// Height of a hop `since` seconds after it began: a parabola from 0 back to 0 over `seconds`,
// `height` at its top; 0 outside.
[[nodiscard]] float hopLift(double since, double seconds, float height) noexcept;

struct RunSway {
  float lift = 0.0f;
  float roll = 0.0f;  // radians about the character's forward axis
};
// The bob of a running character: two steps a stride, `phase` (0..1) apart from others.
[[nodiscard]] RunSway runSway(double time, float phase) noexcept;

// A world-space matrix to put before the character's own and its parts': raised by `lift`,
// rolled by `roll` about its forward axis through its feet at `root`.
[[nodiscard]] platform::Mat4 characterMatrix(platform::Vec3 root, platform::Vec3 forward,
                                             float lift, float roll) noexcept;

}  // namespace render
