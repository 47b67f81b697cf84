// Physics: trigger contacts between colliders and simple rigid bodies, stepped once per frame.
// A trigger entry is delivered to the components of both objects when two enabled colliders of
// active objects begin to overlap and at least one is a trigger. Within a step, entries come in
// a fixed order (by the colliders' creation order), so runs repeat exactly. Colliders that moved
// far since the last step are swept along their motion, so a fast bullet cannot pass through a
// thin zone between two frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace platform {

class Collider;
class Rigidbody;
class World;

class Physics {
 public:
  explicit Physics(World& world) : world_(&world) {}
  static constexpr float kGravity = -9.81f;

  // Integrates rigid bodies, then finds the pairs of colliders that began to overlap since the
  // last step and delivers their trigger entries.
  void step();
  // Forgets every collider, body and contact (scene reload).
  void clear();

  // Used by colliders and bodies as they are enabled and disabled.
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void addBody(Rigidbody& body);
  void removeBody(Rigidbody& body);

  [[nodiscard]] std::size_t colliderCount() const noexcept;
  // Height of the top of the ground (colliders tagged "Ground") under a point, if any.
  [[nodiscard]] bool groundHeightAt(Vec3 point, float& height) const noexcept;

 private:
  World* world_;
  // The implementation keeps its own state here.
  struct State;
  struct StateDeleter {
    void operator()(State* s) const noexcept;
  };
  std::unique_ptr<State, StateDeleter> state_;
  State& state();
};

}  // namespace platform
