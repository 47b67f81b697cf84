#include "platform/trigger_call.h"

#include "platform/game_object.h"

namespace platform {

void TriggerCall::onTriggerEnter(Collider& other) {
  if (other.gameObject().tag() != tag) return;
  if (once && fired_) return;
  fired_ = true;
  const std::vector<Call> calls = onEnter;  // a call may change this object
  for (const auto& c : calls) c.invoke();
}

}  // namespace platform
