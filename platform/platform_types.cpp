/*
 * Fills the global type registry with the names under which fields and methods of the platform's
 * component types can be reached. The view types are tied here, name by name, to their C++ members
 * along with limits on the values; the physics, motion and visual groups add theirs through their
 * own functions on the same registry.
 */
#include "platform/platform_types.h"

#include "platform/type_registry.h"
#include "platform/trigger_call.h"
#include "platform/views.h"

namespace platform {

namespace {
void registerViewTypes(TypeRegistry& r) {
  r.add<View>("View").field("showDuration", &View::showDuration).optional().atLeast(0.0f);
  r.add<View>("View")
      .method("Show", &View::showAnimated)
      .method("ShowInstant", &View::showInstant)
      .method("Hide", &View::hide);
  r.add<Label>("Label").field("text", &Label::text).optional();
  r.add<Label>("Label").field("fontSize", &Label::fontSize).optional().positive();
  r.add<Label>("Label").field("position", &Label::position).optional();
  r.add<Button>("Button").field("name", &Button::name);
  r.add<Button>("Button").field("text", &Button::text).optional();
  r.add<Button>("Button").field("rect", &Button::rect).size(4);
  r.add<Button>("Button").field("onPress", &Button::onPress);
  r.add<TriggerCall>("TriggerCall").field("tag", &TriggerCall::tag);
  r.add<TriggerCall>("TriggerCall").field("onEnter", &TriggerCall::onEnter);
  r.add<TriggerCall>("TriggerCall").field("once", &TriggerCall::once).optional();
}
}  // namespace

void registerPlatformTypes() {
  // The flag lives as long as the program, so a second call returns before touching the registry.
  static bool done = false;
  if (done) return;
  done = true;
  TypeRegistry& r = TypeRegistry::global();
  registerViewTypes(r);
  registerPhysicsTypes(r);
  registerMotionTypes(r);
  registerVisualTypes(r);
}

}  // namespace platform
