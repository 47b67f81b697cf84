#include "platform/animator.h"
#include "platform/particle_system.h"
#include "platform/platform_types.h"
#include "platform/spline.h"
#include "platform/type_registry.h"

namespace platform {

void registerMotionTypes(TypeRegistry& registry) {
  registry.add<Spline>("Spline").field("points", &Spline::points).minSize(2);

  auto follower = registry.add<SplineFollower>("SplineFollower");
  follower.field("spline", &SplineFollower::spline).optional();
  follower.field("followSpeed", &SplineFollower::followSpeed).optional();
  follower.field("faceDirection", &SplineFollower::faceDirection).optional();

  registry.add<Animator>("Animator").field("events", &Animator::events).optional();

  auto particles = registry.add<ParticleSystem>("ParticleSystem");
  particles.field("playOnAwake", &ParticleSystem::playOnAwake).optional();
  particles.field("rate", &ParticleSystem::rate).optional().atLeast(0.0f);
  particles.field("lifetime", &ParticleSystem::lifetime).optional().positive();
  particles.field("size", &ParticleSystem::size).optional().positive();
  particles.field("color", &ParticleSystem::color).optional();
  // The argument says whether the systems on the active descendants play (or stop) too.
  particles.method("Play", &ParticleSystem::play).method("Stop", &ParticleSystem::stop);
}

}  // namespace platform
