#include "platform/component.h"

#include <cassert>

#include "platform/game_object.h"
#include "platform/type_registry.h"
#include "platform/world.h"

namespace platform {

Transform& Component::transform() const noexcept {
  return gameObject_->transform();
}
World& Component::world() const noexcept {
  return gameObject_->world();
}

bool Component::isActiveAndEnabled() const noexcept {
  return enabled_ && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!gameObject_->activeInHierarchy()) return;
  if (enabled) {
    if (!awoken_) {
      awoken_ = true;
      awake();
    }
    onEnable();
    world().queueStart(*this);
  } else {
    onDisable();
  }
}

SequenceHandle Component::startSequence(Sequence sequence) {
  return world().scheduler().start(*this, std::move(sequence));
}

void Component::stopSequence(SequenceHandle handle) {
  world().scheduler().cancel(handle);
}

void Component::invoke(std::string_view method, double seconds) {
  const MethodInfo* m = type_->findMethod(method);
  assert(m != nullptr && "delayed call of a method that is not registered");
  if (m == nullptr) return;
  world().scheduler().invoke(*this, *m, seconds);
}

}  // namespace platform
