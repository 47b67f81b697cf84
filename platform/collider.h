// Collider: a box, sphere or capsule volume on a scene object, used for trigger contacts. Its
// centre and size are local to the object and scale with its transform. Disabling the component
// disables the collider.
#pragma once

#include <array>

#include "platform/component.h"
#include "platform/field_traits.h"
#include "platform/math.h"

namespace platform {

enum class ColliderShape { Box = 0, Sphere = 1, Capsule = 2 };

template <>
struct EnumNames<ColliderShape> {
  static constexpr std::array<std::pair<ColliderShape, const char*>, 3> values{
      {{ColliderShape::Box, "box"},
       {ColliderShape::Sphere, "sphere"},
       {ColliderShape::Capsule, "capsule"}}};
};

class Collider : public Component {
 public:
  ColliderShape shape = ColliderShape::Box;
  Vec3 center{0.0f};
  // Box: full size along each local axis. Sphere: x is the radius. Capsule: x is the radius,
  // y the full height along the local up axis.
  Vec3 size{1.0f};
  bool isTrigger = false;

  // Axis-aligned world bounds of the volume.
  struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
  };
  [[nodiscard]] Bounds worldBounds() const noexcept;
  [[nodiscard]] Vec3 worldCenter() const noexcept;
  // Whether two colliders' volumes overlap now.
  [[nodiscard]] bool overlaps(const Collider& other) const noexcept;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace platform
