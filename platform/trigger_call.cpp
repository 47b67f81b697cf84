#include "platform/trigger_call.h"

#include "platform/game_object.h"

namespace platform {

void TriggerCall::onTriggerEnter(Collider& other) {
  if (other.gameObject().tag() != tag) return;
  if (once && fired_) return;
  fired_ = true;
  // Not copied: a call may destroy this object or reload the scene, but both wait for the end of
  // the frame, and nothing changes a trigger's calls while the scene lives.
  for (std::size_t i = 0; i < onEnter.size(); ++i) onEnter[i].invoke();
}

}  // namespace platform
