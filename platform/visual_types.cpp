/*
 * Declares to a TypeRegistry how the visual component types are filled from a scene: which field
 * sets which member, which fields may be left out, and what a value must satisfy. The small
 * helpers are checks that return nothing for a good value and a message for a bad one.
 * World::applyFields later uses the registered types to load and check components.
 */
#include <optional>
#include <string>

#include "platform/camera.h"
#include "platform/dissolve.h"
#include "platform/platform_types.h"
#include "platform/ragdoll.h"
#include "platform/sprite.h"
#include "platform/type_registry.h"
#include "platform/ui_element.h"

namespace platform {

namespace {
// Both bounds are excluded: 60 passes, while 0 and 180 give a message. NaN fails both comparisons,
// so it is reported too.
std::optional<std::string> openAngle(const float& degrees) {
  if (degrees > 0.0f && degrees < 180.0f) return std::nullopt;
  return "expected an angle in degrees above 0 and below 180, got " + std::to_string(degrees);
}

std::optional<std::string> positiveSize(const Vec2& size) {
  if (size.x > 0.0f && size.y > 0.0f) return std::nullopt;
  return "expected a width and a height above 0, got [" + std::to_string(size.x) + ", " +
         std::to_string(size.y) + "]";
}
}  // namespace

void registerVisualTypes(TypeRegistry& registry) {
  auto camera = registry.add<Camera>("Camera");
  camera.field("fieldOfView", &Camera::fieldOfView)
      .optional()
      .check(openAngle, &Camera::fieldOfView);
  camera.field("nearClip", &Camera::nearClip).optional().positive();
  camera.field("farClip", &Camera::farClip).optional().positive();
  camera.field("main", &Camera::main).optional();
  // This rule needs two members, so it sits on the type and not on a field. Equal planes fail as
  // well: 0.3 and 0.3 give a problem.
  camera.check([](const Camera& c, LoadContext& ctx) {
    if (c.farClip > c.nearClip) return;
    ctx.problem("farClip (" + std::to_string(c.farClip) + ") must be beyond nearClip (" +
                std::to_string(c.nearClip) + ")");
  });

  registry.add<SpriteRenderer>("SpriteRenderer");

  auto dissolve = registry.add<DissolveActivator>("DissolveActivator");
  dissolve.field("duration", &DissolveActivator::duration).optional().positive();
  dissolve.field("edgeColor", &DissolveActivator::edgeColor).optional();

  auto ragdoll = registry.add<RagdollManager>("RagdollManager");
  ragdoll.field("minTimeBetweenHits", &RagdollManager::minTimeBetweenHits).optional().atLeast(0.0f);
  ragdoll.field("blendBackSeconds", &RagdollManager::blendBackSeconds).optional().positive();

  auto marker = registry.add<BodyColliderMarker>("BodyColliderMarker");
  // Neither marker field is marked optional, unlike the other fields here.
  marker.field("bodyPartIndex", &BodyColliderMarker::bodyPartIndex).atLeast(0);
  marker.field("manager", &BodyColliderMarker::manager);

  registry.add<UiElement>("UiElement")
      .field("size", &UiElement::size)
      .optional()
      .check(positiveSize, &UiElement::size);
}

}  // namespace platform
