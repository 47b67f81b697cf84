// How the shipped levels look on a phone where the character waits at a stop: the character is
// placed on its path where each stop zone halts it, and the stop's enemies, the ground and the
// character are projected through the follow camera, on two portrait screens in CSS pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/spline.h"
#include "platform/world.h"
#include "runner/gameevent.h"

namespace {

using platform::Vec2;
using platform::Vec3;

const std::string kScene = std::string(ASSETS_DIR) + "/game.json";

// What a player must be able to read at a stop.
constexpr float kMinEnemyHeightPx = 90.0f;
constexpr float kMaxSkyShare = 0.25f;

struct ScreenRect {
  float left = 1e9f;
  float top = 1e9f;
  float right = -1e9f;
  float bottom = -1e9f;

  void add(Vec3 p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  void add(const ScreenRect& o) {
    add(Vec3(o.left, o.top, 0.0f));
    add(Vec3(o.right, o.bottom, 0.0f));
  }
  [[nodiscard]] float height() const { return bottom - top; }
  [[nodiscard]] bool overlaps(const ScreenRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// The screen rectangle a collider covers: the eight corners of its world bounds, projected.
ScreenRect project(const platform::Camera& camera, const platform::Collider& collider) {
  const platform::WorldBounds b = collider.worldBounds();
  ScreenRect r;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                      (i & 4) ? b.max.z : b.min.z);
    r.add(camera.worldToScreen(corner));
  }
  return r;
}

void collectStops(platform::GameObject& o, std::vector<game::Gameevent*>& out) {
  if (auto* zone = o.getComponent<game::Gameevent>()) {
    if (zone->Action == game::Gameevent::SomeEnum::stop && zone->Haveenemy) out.push_back(zone);
  }
  for (platform::GameObject* child : o.children()) collectStops(*child, out);
}

// The distance along the spline whose point is nearest to `p` (on the ground plane).
float nearestDistance(platform::Spline& spline, Vec3 p) {
  float best = 0.0f;
  float bestGap = 1e30f;
  for (float d = 0.0f; d <= spline.length(); d += 0.05f) {
    const Vec3 q = spline.pointAtDistance(d);
    const float gap = std::hypot(q.x - p.x, q.z - p.z);
    if (gap < bestGap) {
      bestGap = gap;
      best = d;
    }
  }
  return best;
}

// The share of the screen's height above the highest row whose view ray meets the ground, the
// worst of the left edge, the middle and the right edge. A ray past the far clip sees sky.
float skyShare(const platform::Camera& camera, const platform::GameObject& ground, Vec2 screen) {
  const platform::WorldBounds g = ground.getComponent<platform::Collider>()->worldBounds();
  const Vec3 eye = camera.transform().position();
  float worst = 0.0f;
  for (float x : {0.5f, screen.x * 0.5f, screen.x - 0.5f}) {
    float row = screen.y;
    for (float y = 0.5f; y < screen.y; y += 1.0f) {
      const Vec3 dir = camera.screenToWorld(Vec3(x, y, 1.0f)) - eye;
      if (dir.y >= 0.0f) continue;
      const float t = (g.max.y - eye.y) / dir.y;
      const Vec3 hit = eye + dir * t;
      const bool onGround =
          hit.x >= g.min.x && hit.x <= g.max.x && hit.z >= g.min.z && hit.z <= g.max.z;
      if (onGround && t <= camera.farClip) {
        row = y - 0.5f;
        break;
      }
    }
    worst = std::max(worst, row / screen.y);
  }
  return worst;
}

struct StopView {
  std::string where;  // level, stop and halt distance, for messages
  std::vector<std::string> problems;
};

class ShippedFraming : public testing::TestWithParam<Vec2> {
 protected:
  void SetUp() override {
    game::registerGameTypes();
    platform::WorldOptions options;
    options.screenSize = GetParam();
    options.warn = [](const std::string&) {};
    world_ = std::make_unique<platform::World>(options);
    world_->load(platform::loadSceneFile(kScene));
  }

  template <class T>
  T* findComponent() const {
    for (const auto& o : world_->objects()) {
      if (auto* c = o->getComponent<T>()) return c;
    }
    return nullptr;
  }

  std::unique_ptr<platform::World> world_;
};

TEST_P(ShippedFraming, EveryStopShowsItsEnemiesBigWithLittleSkyAndTheCharacterClear) {
  const Vec2 screen = GetParam();
  auto* levels = findComponent<game::LevelManager>();
  ASSERT_NE(levels, nullptr);
  platform::GameObject* player = world_->find("player");
  platform::GameObject* ground = world_->find("ground");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(ground, nullptr);
  auto* playerCollider = player->getComponent<platform::Collider>();
  ASSERT_NE(playerCollider, nullptr);
  auto* camera = platform::Camera::mainCamera(*world_);
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(levels->Alllevel.size(), levels->Allspline.size());

  int stopsSeen = 0;
  for (std::size_t level = 0; level < levels->Alllevel.size(); ++level) {
    platform::GameObject* root = levels->Alllevel[level].get();
    platform::Spline* spline = levels->Allspline[level].get();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(spline, nullptr);
    std::vector<game::Gameevent*> stops;
    collectStops(*root, stops);
    EXPECT_FALSE(stops.empty()) << "level " << level + 1;
    for (std::size_t s = 0; s < stops.size(); ++s) {
      const auto* zoneCollider = stops[s]->gameObject().getComponent<platform::Collider>();
      ASSERT_NE(zoneCollider, nullptr);
      // The character halts in the frame its collider first touches the zone: somewhere in the
      // last step of a run at 20 units a second before that contact.
      const float contact = nearestDistance(*spline, stops[s]->transform().position()) -
                            zoneCollider->size.z * 0.5f - playerCollider->size.x;
      for (float halt : {contact, contact - 20.0f / 60.0f}) {
        ++stopsSeen;
        player->transform().setPosition(spline->pointAtDistance(halt));
        player->transform().setRotation(platform::lookRotation(spline->directionAtDistance(halt)));
        std::ostringstream where;
        where << "level " << level + 1 << " stop " << s + 1 << " (" << stops[s]->gameObject().id()
              << ") with the character at " << halt << " on " << screen.x << "x" << screen.y;

        const float sky = skyShare(*camera, *ground, screen);
        EXPECT_LE(sky, kMaxSkyShare) << where.str() << ": the sky takes " << sky;

        const ScreenRect hero = project(*camera, *playerCollider);
        for (const auto& ref : stops[s]->Allenemy) {
          platform::GameObject* e = ref.get();
          ASSERT_NE(e, nullptr);
          auto* enemy = e->getComponent<game::Enemy>();
          ASSERT_NE(enemy, nullptr);
          ScreenRect body;
          for (const game::Bar& bar : enemy->Bodyinsect) {
            auto* zone = bar.mfxActivator.get();
            ASSERT_NE(zone, nullptr);
            auto* c = zone->getComponent<platform::Collider>();
            ASSERT_NE(c, nullptr) << zone->id();
            const ScreenRect r = project(*camera, *c);
            EXPECT_FALSE(hero.overlaps(r))
                << where.str() << ": the character covers " << zone->id();
            body.add(r);
          }
          EXPECT_GE(body.height(), kMinEnemyHeightPx)
              << where.str() << ": " << e->id() << " is " << body.height() << " px tall";
          EXPECT_TRUE(body.left >= 0.0f && body.right <= screen.x && body.top >= 0.0f &&
                      body.bottom <= screen.y)
              << where.str() << ": " << e->id() << " is not wholly on the screen (" << body.left
              << ", " << body.top << ") to (" << body.right << ", " << body.bottom << ")";
        }
      }
    }
  }
  EXPECT_GT(stopsSeen, 0);
}

INSTANTIATE_TEST_SUITE_P(PhoneScreens, ShippedFraming,
                         testing::Values(Vec2(390.0f, 844.0f), Vec2(320.0f, 568.0f)),
                         [](const testing::TestParamInfo<Vec2>& screen) {
                           return std::to_string(static_cast<int>(screen.param.x)) + "x" +
                                  std::to_string(static_cast<int>(screen.param.y));
                         });

}  // namespace
