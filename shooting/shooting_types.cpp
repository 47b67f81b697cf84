// Registration of the shooting components with the scene loader: their fields, the checks a
// scene must pass, and the methods the scene's animations may call by name.
#include "flow/game_types.h"

#include <string>

#include "platform/type_registry.h"
#include "shooting/touch_to_shoot.h"
#include "shooting/trackobjectfromscreen.h"

namespace game {

namespace {
// A throw activates the parent of its hand's swarm effect, so every effect needs one.
void checkSwarmParents(const TouchToShoot& shooter, platform::LoadContext& ctx) {
  for (std::size_t i = 0; i < shooter.mousttiquo.size(); ++i) {
    const platform::ParticleSystem* swarm = shooter.mousttiquo[i].get();
    if (swarm == nullptr || swarm->gameObject().parent() != nullptr) continue;
    ctx.pushPath("\"mousttiquo\"");
    ctx.pushPath("[" + std::to_string(i) + "]");
    ctx.problem("the swarm effect on \"" + swarm->gameObject().id() +
                "\" has no parent object; a throw activates that parent, so the effect must sit "
                "below one");
    ctx.popPath();
    ctx.popPath();
  }
}
}  // namespace

void registerShootingTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& registry = platform::TypeRegistry::global();

  registry.add<TouchToShoot>("TouchToShoot").field("Forvideoads", &TouchToShoot::Forvideoads);
  registry.add<TouchToShoot>("TouchToShoot")
      .field("Fromobject", &TouchToShoot::Fromobject)
      .minSize(2);
  registry.add<TouchToShoot>("TouchToShoot")
      .field("mousttiquo", &TouchToShoot::mousttiquo)
      .minSize(2);
  registry.add<TouchToShoot>("TouchToShoot").field("projectile", &TouchToShoot::projectile);
  registry.add<TouchToShoot>("TouchToShoot")
      .field("bulletSpeed", &TouchToShoot::bulletSpeed)
      .positive();
  registry.add<TouchToShoot>("TouchToShoot")
      .check(checkSwarmParents)
      .method("Shootinsect", &TouchToShoot::Shootinsect)
      .method("animateinsect", &TouchToShoot::animateinsect)
      .method("shootit", &TouchToShoot::shootit);

  registry.add<Trackobjectfromscreen>("Trackobjectfromscreen")
      .field("target", &Trackobjectfromscreen::target)
      .minSize(1);
  registry.add<Trackobjectfromscreen>("Trackobjectfromscreen")
      .field("randomnumber", &Trackobjectfromscreen::randomnumber)
      .optional();
  registry.add<Trackobjectfromscreen>("Trackobjectfromscreen")
      .method("rondomize", &Trackobjectfromscreen::rondomize);
}

}  // namespace game
