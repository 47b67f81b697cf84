#include "platform/transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/game_object.h"

namespace platform {

Transform* Transform::parent() const noexcept {
  GameObject* p = owner_->parent();
  return p != nullptr ? &p->transform() : nullptr;
}

Mat4 Transform::localMatrix() const noexcept {
  Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  m = glm::scale(m, localScale_);
  return m;
}

Mat4 Transform::localToWorld() const noexcept {
  const Transform* p = parent();
  return p != nullptr ? p->localToWorld() * localMatrix() : localMatrix();
}

Vec3 Transform::position() const noexcept {
  const Transform* p = parent();
  if (p == nullptr) return localPosition_;
  return Vec3(p->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

Quat Transform::rotation() const noexcept {
  const Transform* p = parent();
  return p != nullptr ? p->rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const noexcept {
  const Transform* p = parent();
  return p != nullptr ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(Vec3 world) noexcept {
  const Transform* p = parent();
  if (p == nullptr) {
    localPosition_ = world;
    return;
  }
  const Vec3 local = Vec3(glm::inverse(p->localToWorld()) * glm::vec4(world, 1.0f));
  // Under a parent scaled to nothing every local position lands on the parent's origin: no local
  // position reaches `world`, so the object stays where it is rather than taking NaNs.
  if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) return;
  localPosition_ = local;
}

void Transform::setRotation(Quat world) noexcept {
  const Transform* p = parent();
  localRotation_ = p != nullptr ? glm::inverse(p->rotation()) * world : world;
}

}  // namespace platform
