/*
 * Describes the collider and rigid body components to the type registry, field by field, with the
 * limits their values must meet. Limits on a single number are chained to its field, while the
 * collider's size is judged by a separate check that also reads the shape and reports through the
 * load context.
 */
#include <string>

#include "platform/collider.h"
#include "platform/platform_types.h"
#include "platform/rigidbody.h"
#include "platform/type_registry.h"

namespace platform {

namespace {

std::string listOf(Vec3 v) {
  auto number = [](float f) {
    std::string s = std::to_string(f);
    // std::to_string writes six decimals, so 100 arrives as "100.000000"; the point stops the
    // trimming before the whole part's zeros, leaving "100." and then "100".
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]";
}

// Only the size components a shape uses must be above 0: a sphere reads x, a capsule x and y.
void checkColliderSize(const Collider& c, LoadContext& ctx) {
  const char* needed = nullptr;
  // A shape matching no case stays sound, so the null `needed` never reaches std::string. NaN
  // sizes fail the comparisons and are reported.
  bool sound = true;
  switch (c.shape) {
    case ColliderShape::Box:
      needed = "a box needs all three sizes above 0";
      sound = c.size.x > 0.0f && c.size.y > 0.0f && c.size.z > 0.0f;
      break;
    case ColliderShape::Sphere:
      needed = "a sphere needs a radius (x) above 0";
      sound = c.size.x > 0.0f;
      break;
    case ColliderShape::Capsule:
      needed = "a capsule needs a radius (x) and a height (y) above 0";
      sound = c.size.x > 0.0f && c.size.y > 0.0f;
      break;
  }
  if (sound) return;
  ctx.pushPath("\"size\"");
  ctx.problem(std::string(needed) + ", got " + listOf(c.size));
  ctx.popPath();
}

}  // namespace

void registerPhysicsTypes(TypeRegistry& r) {
  r.add<Collider>("Collider").field("shape", &Collider::shape).optional();
  r.add<Collider>("Collider").field("center", &Collider::center).optional();
  r.add<Collider>("Collider").field("size", &Collider::size).optional();
  r.add<Collider>("Collider").field("isTrigger", &Collider::isTrigger).optional();
  r.add<Collider>("Collider").check(checkColliderSize);

  r.add<Rigidbody>("Rigidbody").field("isKinematic", &Rigidbody::isKinematic).optional();
  r.add<Rigidbody>("Rigidbody").field("useGravity", &Rigidbody::useGravity).optional();
  r.add<Rigidbody>("Rigidbody").field("mass", &Rigidbody::mass).optional().positive();
  // Zero friction is accepted, unlike zero mass.
  r.add<Rigidbody>("Rigidbody").field("friction", &Rigidbody::friction).optional().atLeast(0.0f);
}

}  // namespace platform
