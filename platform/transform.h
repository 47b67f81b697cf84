// Transform: position, rotation and scale of a scene object, local to its parent and in the world.
#pragma once

#include "platform/math.h"

namespace platform {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  [[nodiscard]] GameObject& gameObject() const noexcept { return *owner_; }
  [[nodiscard]] Transform* parent() const noexcept;

  [[nodiscard]] Vec3 localPosition() const noexcept { return localPosition_; }
  [[nodiscard]] Quat localRotation() const noexcept { return localRotation_; }
  [[nodiscard]] Vec3 localScale() const noexcept { return localScale_; }
  void setLocalPosition(Vec3 p) noexcept { localPosition_ = p; }
  void setLocalRotation(Quat q) noexcept { localRotation_ = q; }
  void setLocalScale(Vec3 s) noexcept { localScale_ = s; }

  [[nodiscard]] Vec3 position() const noexcept;
  [[nodiscard]] Quat rotation() const noexcept;
  [[nodiscard]] Vec3 lossyScale() const noexcept;
  void setPosition(Vec3 world) noexcept;
  void setRotation(Quat world) noexcept;

  [[nodiscard]] Vec3 forward() const noexcept { return rotation() * kWorldForward; }
  [[nodiscard]] Vec3 up() const noexcept { return rotation() * kWorldUp; }
  [[nodiscard]] Vec3 right() const noexcept { return rotation() * kWorldRight; }

  [[nodiscard]] Mat4 localMatrix() const noexcept;
  [[nodiscard]] Mat4 localToWorld() const noexcept;

 private:
  GameObject* owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = identityRotation();
  Vec3 localScale_{1.0f};
};

}  // namespace platform
