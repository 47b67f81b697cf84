#include "platform/physics.h"

namespace platform {

struct Physics::State {};
void Physics::StateDeleter::operator()(State* s) const noexcept {
  delete s;
}
Physics::State& Physics::state() {
  if (!state_) state_.reset(new State());
  return *state_;
}
void Physics::step() {
  (void)world_;
}
void Physics::clear() {}
void Physics::addCollider(Collider&) {}
void Physics::removeCollider(Collider&) {}
void Physics::addBody(Rigidbody&) {}
void Physics::removeBody(Rigidbody&) {}
std::size_t Physics::colliderCount() const noexcept {
  return 0;
}
bool Physics::groundHeightAt(Vec3, float&) const noexcept {
  return false;
}

}  // namespace platform
