#include "app/shared/script_player.h"

#include "app/shared/option_text.h"
#include "app/shared/seconds_text.h"
#include "platform/call.h"
#include "platform/views.h"

namespace shared {

namespace {
// Frame times are sums of a binary fraction; a script's decimal times must still land on them.
constexpr double kTimeTolerance = 1e-9;
}  // namespace

ScriptPlayer::ScriptPlayer(const InputScript& script, platform::World& world)
    : script_(&script), world_(&world) {}

void ScriptPlayer::beforeStep() {
  if (finished()) return;
  const ScriptAction& action = script_->actions[next_];
  const double frameTime = static_cast<double>(world_->frame() + 1) * world_->deltaTime();
  if (frameTime < action.time - kTimeTolerance) return;
  ++next_;
  switch (action.kind) {
    case ScriptAction::Kind::Tap:
      world_->input().pushRelease(action.position);
      break;
    case ScriptAction::Kind::Press:
      press(action, frameTime);
      break;
    case ScriptAction::Kind::Call:
      call(action, frameTime);
      break;
  }
}

void ScriptPlayer::press(const ScriptAction& action, double frameTime) {
  // The control drawn on top (the last created) is the one a finger would reach.
  const platform::Button* found = nullptr;
  for (const auto& o : world_->objects()) {
    if (!o->activeInHierarchy()) continue;
    const auto* button = o->getComponent<platform::Button>();
    if (button != nullptr && button->enabled() && button->name == action.control) found = button;
  }
  if (found == nullptr) {
    world_->warn(script_->file + ":" + std::to_string(action.line) + ": no active control named " +
                 shared::quoted(action.control) + " at " + secondsText(frameTime) +
                 "; the press is skipped");
    return;
  }
  world_->input().pushRelease(found->centre(world_->screenSize()));
}

void ScriptPlayer::call(const ScriptAction& action, double frameTime) {
  // As the scene's own wiring calls it (and records it): on the object as it is now, active or
  // not, so a test can drive the game without a finger lift.
  platform::GameObject* target = world_->find(action.object);
  if (target == nullptr || target->removed() || target->findComponent(*action.type) == nullptr) {
    world_->warn(script_->file + ":" + std::to_string(action.line) + ": no object " +
                 shared::quoted(action.object) + " with a " + action.type->name + " at " +
                 secondsText(frameTime) + "; the call is skipped");
    return;
  }
  platform::Call c;
  c.target = target->ref();
  c.type = action.type;
  c.method = action.method;
  c.arg = action.arg;
  c.text = action.callText();
  c.invoke();
}

}  // namespace shared
