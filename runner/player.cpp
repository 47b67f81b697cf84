// Player: keeps the class-wide reference to the character and loses the level on an enemy's touch.
#include "runner/player.h"

#include "flow/gamemanager.h"
#include "flow/vocabulary.h"
#include "platform/game_object.h"

namespace game {

void Player::awake() {
  Playerscript = gameObject().getComponentRef<Player>();
}

void Player::onTriggerEnter(platform::Collider& other) {
  // Any enemy that reaches the character ends the level, whatever state the game is in.
  if (other.gameObject().tag() != tags::kEnemy) return;
  if (Gamemanager* manager = Gamemanager::Gamemanagerscript.get()) manager->GameLose();
}

}  // namespace game
