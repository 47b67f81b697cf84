// HitFlinch: how a body part that a hit reaction names is drawn pushed and tilted along the hit's
// force, snapping out at once and blending back over the manager's blend-back time. Only the
// drawing moves: the part's transform and collider stay where the game put them.
#pragma once

#include "platform/math.h"

namespace render {

// 0 outside [hit, hit + blendBack); rises to 1 within the first few hundredths of a second, then
// eases back to 0.
[[nodiscard]] float flinchWeight(double sinceHit, float blendBackSeconds) noexcept;

// A world-space matrix to put before the part's own: about `pivot` (the part's world position),
// tilted away from the force and pushed along it, scaled by `weight`. Identity for weight 0 or
// no force.
[[nodiscard]] platform::Mat4 flinchMatrix(platform::Vec3 force, float weight,
                                          platform::Vec3 pivot) noexcept;

// The largest push and tilt (radians), reached for strong hits.
inline constexpr float kMaxFlinchPush = 0.3f;
inline constexpr float kMaxFlinchTilt = 0.55f;
// How far a model's part bends about its joint per unit of force (radians), up to the tilt above.
inline constexpr float kBendPerForce = 0.15f;

}  // namespace render
