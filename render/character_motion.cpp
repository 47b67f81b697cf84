/*
 * Computes procedural character movement from time alone: a hop height, a running bob and sway,
 * and the matrix that applies a lift and a roll. No state is kept between calls.
 */
#include "render/character_motion.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace render {

namespace {
constexpr double kStridesPerSecond = 1.6;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

float hopLift(double since, double seconds, float height) noexcept {
  // Written as negated comparisons so that NaN also gives 0.
  if (!(since > 0.0) || !(since < seconds)) return 0.0f;
  const double t = since / seconds;
  // A quarter of the way through, 4 * 0.25 * 0.75 gives 0.75 of the height.
  return static_cast<float>(4.0 * t * (1.0 - t)) * height;
}

RunSway runSway(double time, float phase) noexcept {
  const double angle = kTwoPi * (time * kStridesPerSecond + static_cast<double>(phase));
  // Each step lifts the body once; the sway goes left on one step and right on the next.
  return {kRunBobHeight * static_cast<float>(std::abs(std::sin(angle))),
          kRunSwayRadians * static_cast<float>(std::sin(angle))};
}

platform::Mat4 characterMatrix(platform::Vec3 root, platform::Vec3 forward, float lift,
                               float roll) noexcept {
  platform::Mat4 m = glm::translate(platform::Mat4(1.0f), root + glm::vec3(0.0f, lift, 0.0f));
  const float len = glm::length(forward);
  // A forward vector of nearly zero length has no usable direction, so the roll is skipped and the
  // lift remains.
  if (roll != 0.0f && len > 1e-5f) m = glm::rotate(m, roll, forward / len);
  return glm::translate(m, -root);
}

}  // namespace render
