#include "platform/ragdoll.h"

#include "platform/world.h"

namespace platform {

namespace {
// Hit times are multiples of the frame step; a hit exactly minTimeBetweenHits after the last
// one must not be refused because the sum of steps came out a hair short.
constexpr double kIntervalSlack = 1e-6;
}  // namespace

bool RagdollManager::startHitReaction(const std::vector<int>& bodyParts, Vec3 forceVelocity,
                                      bool ignoreMinTime) {
  const double now = world().time();
  nlohmann::json data = {{"parts", bodyParts},
                         {"force", {forceVelocity.x, forceVelocity.y, forceVelocity.z}}};
  const bool tooSoon =
      anyHit_ && now - last_.time < static_cast<double>(minTimeBetweenHits) - kIntervalSlack;
  if (!ignoreMinTime && tooSoon) {
    world().recorder().record("ragdoll.refused", gameObject().id(), std::move(data));
    return false;
  }
  last_ = {bodyParts, forceVelocity, now};
  anyHit_ = true;
  world().recorder().record("ragdoll.hit", gameObject().id(), std::move(data));
  return true;
}

}  // namespace platform
