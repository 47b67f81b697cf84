// Physics: trigger contacts between colliders, stepped once per frame.
#pragma once

namespace platform {

class World;

class Physics {
 public:
  explicit Physics(World& world) : world_(&world) {}
  // Finds the pairs of colliders that began to overlap since the last step and delivers their
  // trigger entries.
  void step();
  // Forgets every contact (scene reload).
  void clear();

 private:
  World* world_;
};

}  // namespace platform
