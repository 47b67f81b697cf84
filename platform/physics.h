// Physics: trigger contacts between colliders and simple rigid bodies, stepped once per frame.
// A trigger entry is delivered to the components of both objects when two enabled colliders of
// active objects begin to overlap and at least one is a trigger. Within a step, entries come in
// a fixed order (by the colliders' creation order), so runs repeat exactly. Colliders that moved
// far since the last step are swept along their motion, so a fast bullet cannot pass through a
// thin zone between two frames.
//
// Delivery: for each pair that began to overlap (A is the collider registered first), every
// enabled component of A's object gets onTriggerEnter(B) in component order, then every enabled
// component of B's object gets onTriggerEnter(A). Entries are collected after the whole pair
// search and handed out afterwards, so a receiver may disable colliders, deactivate, destroy or
// spawn objects: each call is made only while both colliders are still enabled on active objects
// that are not marked for destruction. Two colliders on the same object never pair. A collider
// disabled and enabled again is a new collider (it re-enters what it overlaps), registered last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace platform {

class Collider;
class GameObject;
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
  [[nodiscard]] std::size_t bodyCount() const noexcept;
  // Height of the top of the ground (colliders tagged "Ground") under a point, if any. A ground
  // volume is under the point when the point is above its bottom there, so a point sunk into the
  // ground sees the top above it. `ignore` (and its descendants) is left out: a body never stands
  // on itself.
  [[nodiscard]] bool groundHeightAt(Vec3 point, float& height) const noexcept;
  [[nodiscard]] bool groundHeightAt(Vec3 point, float& height,
                                    const GameObject* ignore) const noexcept;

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
