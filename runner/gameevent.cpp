// Gameevent: the actions of the path zones and the resume check of the current stop.
#include "runner/gameevent.h"

#include <algorithm>

#include "enemies/enemy.h"
#include "flow/gamemanager.h"
#include "flow/vocabulary.h"
#include "platform/animator.h"
#include "platform/game_object.h"
#include "platform/spline.h"
#include "platform/world.h"
#include "runner/dopathmmanager.h"
#include "runner/player.h"

namespace game {

namespace {
constexpr float kRunSpeed = 20.0f;
constexpr float kJumpBoost = 10.0f;
constexpr double kResumeDelay = 2.0;

bool playing() {
  const Gamemanager* manager = Gamemanager::Gamemanagerscript.get();
  return manager != nullptr && manager->startplay;
}

void setFollowSpeed(platform::GameObject& character, float speed) {
  if (auto* follower = character.getComponent<platform::SplineFollower>()) {
    follower->setFollowSpeed(speed);
  }
}

void setRun(platform::GameObject& character, bool run) {
  if (auto* animator = character.getComponent<platform::Animator>()) {
    animator->setBool(std::string(params::kRun), run);
  }
}

void walkInsects(const Player* player) {
  if (player == nullptr) return;
  for (const auto& insect : player->Insects) {
    if (Dopathmmanager* walker = insect.get()) walker->antwalk();
  }
}

void freezeInsects(const Player* player) {
  if (player == nullptr) return;
  for (const auto& insect : player->Insects) {
    if (Dopathmmanager* walker = insect.get()) walker->Killmove();
  }
}

// An enemy that is dead or dying (or gone) no longer holds its stop, whenever it died: one of a
// later stop may be killed while the character still waits at an earlier one.
bool holdsTheStop(const platform::Ref<platform::GameObject>& enemyObject) {
  const platform::GameObject* o = enemyObject.get();
  if (o == nullptr) return false;
  const Enemy* enemy = o->getComponent<Enemy>();
  return enemy == nullptr || !enemy->Killed;
}

// The character runs on at normal speed with its arm insects still.
void runOn(platform::GameObject& character) {
  setFollowSpeed(character, kRunSpeed);
  setRun(character, true);
  freezeInsects(character.getComponent<Player>());
}
}  // namespace

void Gameevent::onTriggerEnter(platform::Collider& other) {
  platform::GameObject& character = other.gameObject();
  if (character.tag() != tags::kPlayer) return;
  if (Isused) return;
  switch (Action) {
    case SomeEnum::Injump: {
      if (auto* follower = character.getComponent<platform::SplineFollower>()) {
        follower->setFollowSpeed(follower->getFollowSpeed() + kJumpBoost);
      }
      if (auto* animator = character.getComponent<platform::Animator>()) {
        animator->setTrigger(std::string(params::kJump));
      }
      Isused = true;
      break;
    }
    case SomeEnum::Outjump:
      setFollowSpeed(character, kRunSpeed);
      Isused = true;
      break;
    case SomeEnum::stop: {
      // A stop reached before play starts (or after it ends) waits for a later entry.
      if (!playing()) return;
      setFollowSpeed(character, 0.0f);
      setRun(character, false);
      walkInsects(character.getComponent<Player>());
      Isused = true;
      if (Haveenemy) {
        Gamemanager& manager = *Gamemanager::Gamemanagerscript;
        if (manager.ZoneStoped.get() != this) {
          world().recordState(manager.gameObject(), "ZoneStoped", gameObject().id());
        }
        manager.ZoneStoped = gameObject().getComponentRef<Gameevent>();
        // Copied first: a chase could, in principle, change the list while it is walked.
        chasing_.assign(Allenemy.begin(), Allenemy.end());
        for (const auto& enemyObject : chasing_) {
          platform::GameObject* o = enemyObject.get();
          if (o == nullptr) continue;
          if (auto* enemy = o->getComponent<Enemy>()) enemy->run(true);
        }
        // Every enemy here died before the character came: nobody else will ask to run on.
        // (A designer's stop with no enemies listed keeps the character waiting, as it says.)
        if (!Allenemy.empty() && std::none_of(Allenemy.begin(), Allenemy.end(), holdsTheStop)) {
          continueruning();
        }
      }
      break;
    }
    case SomeEnum::Run:
      runOn(character);
      Isused = true;
      break;
    case SomeEnum::Finish:
      break;
  }
}

void Gameevent::continueruning() {
  invoke(delayed::kPlayercontinuerun, kResumeDelay);
}

void Gameevent::playercontinuerun() {
  if (std::any_of(Allenemy.begin(), Allenemy.end(), holdsTheStop)) return;
  if (!playing()) return;
  Player* player = Player::Playerscript.get();
  if (player == nullptr) return;
  runOn(player->gameObject());
}

}  // namespace game
