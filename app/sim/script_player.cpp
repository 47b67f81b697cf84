#include "app/sim/script_player.h"

#include "app/sim/progress.h"
#include "platform/views.h"

namespace sim {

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
  if (action.kind == ScriptAction::Kind::Tap) {
    world_->input().pushRelease(action.position);
  } else {
    press(action, frameTime);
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
    world_->warn(script_->file + ":" + std::to_string(action.line) +
                 ": no active control named \"" + action.control + "\" at " +
                 secondsText(frameTime) + "; the press is skipped");
    return;
  }
  world_->input().pushRelease(found->centre(world_->screenSize()));
}

}  // namespace sim
