#include "platform/game_object.h"

#include "platform/type_registry.h"
#include "platform/world.h"

namespace platform {

GameObject::GameObject(World& world, std::string id, std::string name)
    : world_(&world), id_(std::move(id)), name_(std::move(name)), transform_(*this) {}

std::shared_ptr<Transform> GameObject::transformShared() {
  return std::shared_ptr<Transform>(shared_from_this(), &transform_);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_->recorder().record("object.active", id_, [&] {
    return nlohmann::json{{"active", active}};
  });
  if (removed_) return;
  const bool parentActive = parent_ == nullptr || parent_->activeInHierarchy_;
  propagateActivation(parentActive);
}

void GameObject::propagateActivation(bool parentActive) {
  const bool now = parentActive && activeSelf_ && !removed_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // A hook may change this object's activity again. The nested change then does the whole work
  // for the new state, so the loops below stop as soon as the state is no longer theirs.
  if (now) {
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component& c = *components_[i];
      if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
      }
      if (c.enabled_ && activeInHierarchy_ && !c.live_) {
        c.live_ = true;
        c.onEnable();
        world_->queueStart(c);
      }
    }
  } else {
    for (std::size_t i = 0; i < components_.size() && !activeInHierarchy_; ++i) {
      Component& c = *components_[i];
      if (c.live_) {
        c.live_ = false;
        c.onDisable();
      }
    }
    if (!activeInHierarchy_) world_->scheduler().cancelOwnedBy(*this);
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    children_[i]->propagateActivation(activeInHierarchy_);
  }
}

void GameObject::destroy() {
  if (destroyPending_) return;
  destroyPending_ = true;
  world_->recorder().record("object.destroy", id_);
  for (GameObject* child : children_) child->destroy();
}

Component* GameObject::findComponent(const TypeInfo& type) const noexcept {
  for (const auto& c : components_) {
    if (&c->typeInfo() == &type) return c.get();
  }
  return nullptr;
}

void GameObject::setParentInternal(GameObject* parent) {
  parent_ = parent;
  if (parent != nullptr) parent->children_.push_back(this);
}

void GameObject::addComponentInternal(std::shared_ptr<Component> c, const TypeInfo& type) {
  c->gameObject_ = this;
  c->type_ = &type;
  components_.push_back(std::move(c));
}

}  // namespace platform
