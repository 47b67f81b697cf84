#include "enemies/scaledown.h"

#include "flow/vocabulary.h"
#include "platform/world.h"

namespace game {

void Scaledown::start() {
  invoke(delayed::kScaledownn, 1.0);
}

void Scaledown::scaledownn() {
  auto self = gameObject().ref();
  world().tweens().scaleTo(gameObject(), platform::Vec3(0.0f), static_cast<double>(Timescaledown),
                           platform::kDefaultEase, [self] {
                             if (auto* o = self.get()) {
                               o->setActive(false);
                               o->destroy();
                             }
                           });
}

}  // namespace game
