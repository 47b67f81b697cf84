#include "enemies/hostage.h"

#include <string>

#include "flow/gamemanager.h"
#include "flow/vocabulary.h"
#include "platform/animator.h"

namespace game {

void Hostage::onTriggerEnter(platform::Collider& other) {
  if (other.gameObject().tag() != tags::kPlayer) return;
  // The hostage's controller may sit on a parent of its collider object.
  if (auto* animator = gameObject().getComponentInParent<platform::Animator>()) {
    animator->setTrigger(std::string(params::kHappy));
  }
}

void Hostage::Hostageattack() {
  if (Gamemanager* gm = Gamemanager::Gamemanagerscript.get()) gm->GameLose();
  if (auto* effect = Insecteffect.get()) effect->setActive(true);
}

}  // namespace game
