// TouchToShoot: the tap gate, the throw from alternating hands and the three-leg flight of each
// insect bullet through the points under the finger.
#include "shooting/touch_to_shoot.h"

#include <memory>
#include <string>

#include "flow/gamemanager.h"
#include "flow/vocabulary.h"
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/services.h"
#include "platform/world.h"
#include "runner/dopathmmanager.h"
#include "runner/player.h"

namespace game {

namespace {
// Depths of the three target points in front of the camera, nearest first.
constexpr float kDepths[3] = {15.0f, 50.0f, 100.0f};
// A release acts only when strictly more than this has passed since the last one that acted.
constexpr float kShotInterval = 0.5f;
// The timer sums frame steps in a float, which drifts a little above the true time (30 steps of
// 1/60 s make 0.50000018 s): a release exactly 0.5 s after the last throw must still be too soon.
// The slack is far below any frame step, so it moves no other release.
constexpr float kTimerSlack = 1e-5f;

template <class Method>
void forEachArmInsect(const platform::GameObject& character, Method method) {
  const Player* player = character.getComponent<Player>();
  if (player == nullptr) return;
  for (const auto& insect : player->Insects) {
    if (Dopathmmanager* walker = insect.get()) (walker->*method)();
  }
}
}  // namespace

void TouchToShoot::start() {
  anim = gameObject().getComponentRef<platform::Animator>();
  gamemanagerscrip = Gamemanager::Gamemanagerscript;
}

void TouchToShoot::update() {
  timetoshhot += static_cast<float>(world().deltaTime());

  const platform::Input& input = world().input();
  if (!input.releasedThisFrame()) return;
  const Gamemanager* gm = gamemanagerscrip.get();
  if (gm == nullptr || !gm->startplay) return;
  if (!(timetoshhot > kShotInterval + kTimerSlack)) return;

  // The level's first qualifying release (usually the tap on the play control) is only counted.
  if (shootedtime > 0) {
    timetoshhot = 0.0f;
    const platform::Vec2 screen = input.position();
    worldPos = screenPointToWorld(screen, kDepths[0], worldPos);
    Worldpos2 = screenPointToWorld(screen, kDepths[1], Worldpos2);
    Worldpos3 = screenPointToWorld(screen, kDepths[2], Worldpos3);

    if (Forvideoads) {
      // The throw animation calls Shootinsect when the insect leaves the hand.
      if (platform::Animator* a = anim.get()) {
        a->setTrigger(std::string(params::kShoot));
        a->setBool(std::string(params::kShootadroite), armdroite);
      }
    } else {
      throwFromNextHand(true);
    }
  }
  ++shootedtime;
}

void TouchToShoot::Shootinsect() {
  if (!Forvideoads) return;
  // The animation that calls this is already playing: its parameters stay as they are.
  throwFromNextHand(false);
}

void TouchToShoot::throwFromNextHand(bool startAnimation) {
  const std::size_t h = armdroite ? 0 : 1;
  if (h < Fromobject.size()) from = Fromobject[h];
  if (h < mousttiquo.size()) {
    if (platform::ParticleSystem* swarm = mousttiquo[h].get()) {
      if (platform::GameObject* holder = swarm->gameObject().parent()) holder->setActive(true);
      swarm->play(true);
    }
  }
  if (startAnimation) {
    if (platform::Animator* a = anim.get()) {
      a->setTrigger(std::string(params::kShoot));
      a->setBool(std::string(params::kShootadroite), armdroite);
    }
  }
  isanimated = true;
  armdroite = !armdroite;
  forEachArmInsect(gameObject(), &Dopathmmanager::Killmove);
  shootit();
}

void TouchToShoot::animateinsect() {
  if (!isanimated) return;
  isanimated = false;
  forEachArmInsect(gameObject(), &Dopathmmanager::antwalk);
}

void TouchToShoot::shootit() {
  const platform::Transform* hand = from.get();
  if (hand == nullptr) return;
  const platform::Vec3 start = hand->position();
  platform::GameObject* bullet = world().spawn(projectile, start, platform::identityRotation());
  if (bullet == nullptr) return;
  const float dis = glm::distance(start, worldPos);
  world().haptics().play(haptics::kRigidImpact);
  startSequence(sendbullet(bullet->ref(), dis));
}

platform::Sequence TouchToShoot::sendbullet(platform::Ref<platform::GameObject> bullet, float dis) {
  co_await platform::waitSeconds(0);
  flyLeg(bullet, dis, 0);
}

void TouchToShoot::flyLeg(const platform::Ref<platform::GameObject>& bullet, float dis, int leg) {
  // A bullet that is gone, or on its way out this frame, flies no further.
  platform::GameObject* b = bullet.get();
  if (b == nullptr || b->destroyPending()) return;
  // Targets and speed are read as each leg starts, so a newer release redirects the legs ahead.
  const double duration = static_cast<double>(dis) / static_cast<double>(bulletSpeed);
  const platform::Vec3 to = targetPoint(leg);
  if (leg == 2) {
    world().tweens().moveTo(*b, to, duration, platform::Ease::Linear);
    return;
  }
  const platform::Ease ease = leg == 0 ? platform::Ease::InQuint : platform::Ease::Linear;
  // The owner may be gone by the time the leg ends (its object destroyed); then the flight ends.
  world().tweens().moveTo(*b, to, duration, ease, [owner = self(), bullet, dis, leg] {
    if (TouchToShoot* o = owner.get()) o->flyLeg(bullet, dis, leg + 1);
  });
}

platform::Vec3 TouchToShoot::screenPointToWorld(platform::Vec2 screen, float depth,
                                                platform::Vec3 fallback) const {
  // Looked up for every conversion: the main camera may change between them.
  const platform::Camera* cam = platform::Camera::mainCamera(world());
  if (cam == nullptr) return fallback;
  return cam->screenToWorld({screen.x, screen.y, depth});
}

platform::Ref<TouchToShoot> TouchToShoot::self() {
  // Shares the object's lifetime, so the ref empties when the character is destroyed.
  return platform::Ref<TouchToShoot>(
      std::shared_ptr<TouchToShoot>(gameObject().shared_from_this(), this));
}

}  // namespace game
