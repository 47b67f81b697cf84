#include "app/sim/autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/sim/portable_math.h"
#include "enemies/enemy.h"
#include "flow/gamemanager.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/views.h"
#include "runner/player.h"
#include "shooting/touch_to_shoot.h"

namespace sim {

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// How the bot aims and how quickly it acts. Tuned so that it wins most levels but not all.
constexpr float kAimSpreadPixels = 16.0f;
constexpr float kSloppyAimPixels = 80.0f;
constexpr float kSloppyChance = 0.12f;
constexpr float kHesitateChance = 0.15f;
constexpr double kShotGap = 0.52;
constexpr float kHostageClearance = 1.1f;
constexpr float kMaxRange = 45.0f;

// Zones it prefers: the belly and legs are big, and hits there make the enemy flinch and halt.
constexpr std::array<int, 6> kZonePreference{1, 4, 5, 0, 2, 3};

float distanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

Vec3 zoneCentre(GameObject& zone) {
  if (auto* c = zone.getComponent<platform::Collider>()) return c->worldCenter();
  return zone.transform().position();
}

}  // namespace

Autoplay::Autoplay(platform::World& world, std::uint64_t seed)
    : world_(&world), random_(seed ^ 0x5eedULL) {}

float Autoplay::gaussian() {
  // Box-Muller, with maths of our own so that every build aims alike (sqrt is exact everywhere).
  const float u1 = std::max(random_.unit(), 1e-6f);
  const float u2 = random_.unit();
  return std::sqrt(-2.0f * portableLog(u1)) * portableCos(6.2831853f * u2);
}

Vec2 Autoplay::jitter(float spreadX, float spreadY) {
  // One draw after the other: two calls in one argument list may run in either order.
  const float dy = gaussian() * spreadY;
  const float dx = gaussian() * spreadX;
  return Vec2(dx, dy);
}

void Autoplay::tap(Vec2 at) {
  const Vec2 screen = world_->screenSize();
  at.x = std::clamp(at.x, 0.0f, screen.x - 1.0f);
  at.y = std::clamp(at.y, 0.0f, screen.y - 1.0f);
  world_->input().pushRelease(at);
  ++taps_;
  // The release is taken in the coming frame.
  if (onTap_) onTap_(world_->time() + world_->deltaTime(), at);
}

void Autoplay::beforeStep() {
  // Follow the enemies every frame, so that a shot can lead them.
  const float dt = static_cast<float>(world_->deltaTime());
  world_->findActiveWithTag("Enemy", enemies_);
  for (GameObject* e : enemies_) {
    const Vec3 p = e->transform().position();
    auto it = lastSeen_.find(e);
    velocity_[e] = it == lastSeen_.end() ? Vec3(0.0f) : (p - it->second) / dt;
    lastSeen_[e] = p;
  }
  if (pressControls()) return;
  shoot();
}

bool Autoplay::pressControls() {
  static const std::array<const char*, 3> kControls{"play", "next", "replay"};
  const bool stale = controls_.empty() || std::any_of(controls_.begin(), controls_.end(),
                                                      [](const auto& c) { return !c; });
  if (stale) {
    controls_.clear();
    for (const auto& o : world_->objects()) {
      auto b = o->getComponentRef<platform::Button>();
      if (b && std::find_if(kControls.begin(), kControls.end(),
                            [&](const char* n) { return b->name == n; }) != kControls.end()) {
        controls_.push_back(b);
      }
    }
  }
  for (const auto& ref : controls_) {
    platform::Button* b = ref.get();
    if (b == nullptr || !b->isActiveAndEnabled()) continue;
    if (waitingFor_ != b->name) {
      // A person reads the view before pressing.
      waitingFor_ = b->name;
      pressAt_ = world_->time() + 0.6 + 0.8 * random_.unit();
      return true;
    }
    if (world_->time() >= pressAt_) {
      tap(b->centre(world_->screenSize()) + jitter(20.0f, 12.0f));
      waitingFor_.clear();
      lastSeen_.clear();
      velocity_.clear();
      nextShotAt_ = world_->time() + 0.6;
    }
    return true;
  }
  waitingFor_.clear();
  return false;
}

void Autoplay::shoot() {
  game::Gamemanager* gm = game::Gamemanager::Gamemanagerscript.get();
  game::Player* player = game::Player::Playerscript.get();
  if (gm == nullptr || player == nullptr || !gm->startplay) return;
  const double now = world_->time();
  if (now < nextShotAt_) return;
  platform::Camera* cam = platform::Camera::mainCamera(*world_);
  auto* thrower = player->gameObject().getComponent<game::TouchToShoot>();
  if (cam == nullptr || thrower == nullptr) return;

  const Vec3 me = player->gameObject().transform().position();
  const Vec3 eye = cam->transform().position();
  const Vec3 forward = cam->transform().forward();

  // Coming for the character: chasing (or halted by a hit), alive, not too far.
  std::vector<GameObject*>& enemies = enemies_;
  std::sort(enemies.begin(), enemies.end(), [&](GameObject* a, GameObject* b) {
    return glm::length(a->transform().position() - me) <
           glm::length(b->transform().position() - me);
  });
  world_->findActiveWithTag("Hostage", hostages_);
  const std::vector<GameObject*>& hostages = hostages_;

  for (GameObject* e : enemies) {
    auto* enemy = e->getComponent<game::Enemy>();
    auto* anim = e->getComponent<platform::Animator>();
    if (enemy == nullptr || enemy->Killed || anim == nullptr || !anim->getBool("Run")) continue;
    if (glm::length(e->transform().position() - me) > kMaxRange) continue;
    for (int zone : kZonePreference) {
      if (zone >= static_cast<int>(enemy->Zoneeated.size()) || enemy->Zoneeated[zone]) continue;
      GameObject* zoneObject = enemy->Bodyinsect[zone].mfxActivator.get();
      if (zoneObject == nullptr || !zoneObject->activeInHierarchy()) continue;
      Vec3 aim = zoneCentre(*zoneObject);
      // Lead the target by the bullet's time of flight: a leg to depth 15, then on at the
      // second leg's speed.
      const float depth = glm::dot(aim - eye, forward);
      if (depth < 3.0f) continue;
      const Vec3 first = eye + forward * 15.0f;
      const float legTime = glm::length(first - me) / std::max(1.0f, 34.0f);
      const float flight = legTime * (1.0f + std::max(0.0f, (depth - 15.0f) / 35.0f)) +
                           static_cast<float>(world_->deltaTime());
      aim += velocity_[e] * flight;
      // Never throw where a hostage is in the line of flight.
      const Vec3 far = eye + glm::normalize(aim - eye) * 110.0f;
      bool blocked = false;
      for (GameObject* h : hostages) {
        Vec3 c = h->transform().position();
        if (auto* col = h->getComponent<platform::Collider>()) c = col->worldCenter();
        blocked = blocked || distanceToSegment(c, eye, far) < kHostageClearance;
      }
      if (blocked) continue;
      const Vec3 screen = cam->worldToScreen(aim);
      const float spread = random_.unit() < kSloppyChance ? kSloppyAimPixels : kAimSpreadPixels;
      tap(Vec2(screen.x, screen.y) + jitter(spread, spread));
      nextShotAt_ = now + kShotGap + 0.3 * random_.unit();
      if (random_.unit() < kHesitateChance) nextShotAt_ += 0.4 + 0.8 * random_.unit();
      return;
    }
  }
}

}  // namespace sim
