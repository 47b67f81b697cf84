/*
 * Shapes a flinch over time and turns a hit's force into a matrix. Both are pure functions; the
 * weight from the first scales push and tilt in the second.
 */
#include "render/hit_flinch.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace render {

namespace {
constexpr double kAttackSeconds = 0.05;
// Push and tilt per unit of force.
constexpr float kPushPerForce = 0.06f;
constexpr float kTiltPerForce = 0.15f;
}  // namespace

float flinchWeight(double sinceHit, float blendBackSeconds) noexcept {
  const double total = static_cast<double>(blendBackSeconds);
  // The negated tests also reject NaN, and a total of zero or less ends here, before the
  // divisions.
  if (!(sinceHit >= 0.0) || !(sinceHit < total)) return 0.0f;
  // A blend of 0.1 seconds rises for 0.025, not 0.05.
  const double attack = std::min(kAttackSeconds, total * 0.25);
  if (sinceHit < attack) return static_cast<float>(sinceHit / attack);
  const double back = (sinceHit - attack) / (total - attack);
  return static_cast<float>((1.0 - back) * (1.0 - back));
}

platform::Mat4 flinchMatrix(platform::Vec3 force, float weight, platform::Vec3 pivot) noexcept {
  const float strength = glm::length(force);
  if (weight <= 0.0f || !(strength > 1e-6f)) return platform::Mat4(1.0f);
  const glm::vec3 direction = force / strength;
  const float push = std::min(strength * kPushPerForce, kMaxFlinchPush) * weight;
  platform::Mat4 m = glm::translate(platform::Mat4(1.0f), pivot + direction * push);
  // The part leans over in the direction it is pushed: about the horizontal axis across it.
  const glm::vec3 axis = glm::cross(platform::kWorldUp, direction);
  const float axisLength = glm::length(axis);
  if (axisLength > 1e-4f) {
    const float tilt = std::min(strength * kTiltPerForce, kMaxFlinchTilt) * weight;
    // axisLength is the sine of the force's angle from vertical, so a steep hit tilts less and a
    // vertical one not at all.
    m = glm::rotate(m, tilt * axisLength, axis / axisLength);
  }
  return glm::translate(m, -pivot);
}

}  // namespace render
