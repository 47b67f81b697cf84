#include "platform/dissolve.h"

#include "platform/world.h"

namespace platform {

bool DissolveActivator::activate(Vec3 hitPosition) {
  if (activated_) return false;
  activated_ = true;
  hitPosition_ = hitPosition;
  activatedAt_ = world().time();
  world().recorder().record("dissolve", gameObject().id(), [&] {
    return nlohmann::json{{"position", {hitPosition.x, hitPosition.y, hitPosition.z}}};
  });
  return true;
}

}  // namespace platform
