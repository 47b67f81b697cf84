// Plays an input script into a world: before each frame, the first action that is due becomes
// the frame's finger lift (or its call by name). One action a frame is all a person can do, so
// actions due in the same frame go in the frames after it, in script order.
#pragma once

#include <cstddef>

#include "app/shared/input_script.h"
#include "platform/world.h"

namespace shared {

class ScriptPlayer {
 public:
  ScriptPlayer(const InputScript& script, platform::World& world);

  // Call before every world.step(). An action is due in the first frame whose time reaches it.
  void beforeStep();
  [[nodiscard]] bool finished() const noexcept { return next_ >= script_->actions.size(); }

 private:
  void press(const ScriptAction& action, double frameTime);
  void call(const ScriptAction& action, double frameTime);

  const InputScript* script_;
  platform::World* world_;
  std::size_t next_ = 0;
};

}  // namespace shared
