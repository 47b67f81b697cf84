#include "enemies/rigidbodyactivate.h"

#include <array>
#include <string_view>

#include "flow/vocabulary.h"
#include "platform/world.h"

namespace game {

namespace {
// An enemy's own collider and every zone but the head release a prop.
constexpr std::array<std::string_view, 6> kReleasingTags{"Enemy",      "Kricha",    "Rjalgauche",
                                                         "Rjaldroite", "Yeddroite", "Yedgauche"};
constexpr float kPushUp = 3.0f;
constexpr float kPushForward = 5000.0f;
}  // namespace

void Rigidbodyactivate::start() {
  rb = gameObject().getComponentRef<platform::Rigidbody>();
}

void Rigidbodyactivate::onTriggerEnter(platform::Collider& other) {
  // A prop activated during play can be touched in the physics step before its start hook.
  if (!rb) rb = gameObject().getComponentRef<platform::Rigidbody>();
  platform::Rigidbody* body = rb.get();
  if (body == nullptr) return;
  platform::GameObject& toucher = other.gameObject();

  for (std::string_view tag : kReleasingTags) {
    if (toucher.tag() == tag) {
      body->setKinematic(false);
      break;
    }
  }

  if (toucher.tag() == tags::kInsect) {
    body->setKinematic(false);
    body->addForce(platform::kWorldUp * kPushUp + toucher.transform().forward() * kPushForward);
    world().tweens().killAll(toucher);
    other.setEnabled(false);
  }
}

}  // namespace game
