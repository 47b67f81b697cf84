// The enemies' test arena (tests/scenes/enemies_arena.json): one enemy 20 units in front of the
// character with six body zones (head and right hand carry ragdoll markers), a second enemy for
// another stop, two stops, a patch of ground, a hostage and the bullet template. Helpers throw
// bullets by hand and read back what the recorder saw.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "enemies/insectscript.h"
#include "flow/gamemanager.h"
#include "platform/collider.h"
#include "platform/particle_system.h"
#include "platform/world.h"
#include "runner/gameevent.h"
#include "scene_fixture.h"

namespace enemies_test {

inline constexpr double kFrame = 1.0 / 60.0;

class EnemiesArena : public ::testing::Test {
 protected:
  void SetUp() override { load(); }

  void load(int storedLevel = 0) {
    if (storedLevel != 0) f.store->write({{"Level", storedLevel}});
    f.loadFile("enemies_arena.json");
  }

  game::Enemy& enemy(const std::string& id = "enemy") { return f.component<game::Enemy>(id); }
  game::Gamemanager& manager() { return f.component<game::Gamemanager>("gm"); }
  game::Gameevent& stop(const std::string& id = "stop") { return f.component<game::Gameevent>(id); }
  platform::Collider& collider(const std::string& id) {
    return f.component<platform::Collider>(id);
  }

  // Makes a stop the current one, as the stop zone does when the character halts there.
  void makeCurrentStop(const std::string& id) {
    manager().ZoneStoped = f.object(id).getComponentRef<game::Gameevent>();
  }

  // A bullet far from everything, flying on a long tween so that "flies on" can be seen.
  platform::GameObject& spawnBullet(platform::Vec3 at = {0.0f, 50.0f, 0.0f}) {
    at.x += static_cast<float>(bullets_++) * 3.0f;
    platform::GameObject* b =
        f.world->spawn(platform::TemplateRef{"bullet"}, at, platform::identityRotation());
    f.world->tweens().moveTo(*b, at + platform::Vec3(0.0f, 0.0f, 100.0f), 10.0,
                             platform::Ease::Linear);
    return *b;
  }
  // A fresh bullet touches this collider.
  platform::GameObject& hit(const std::string& colliderId) {
    platform::GameObject& b = spawnBullet();
    touch(b, colliderId);
    return b;
  }
  void touch(platform::GameObject& bullet, const std::string& colliderId) {
    bullet.getComponent<game::Insectscript>()->onTriggerEnter(collider(colliderId));
  }

  // Whether a bullet is still in flight: tweens running, collider on, swarm playing.
  bool fliesOn(const platform::GameObject& bullet) {
    const auto* own = bullet.getComponent<platform::Collider>();
    const auto* swarm = bullet.getComponent<platform::ParticleSystem>();
    return f.world->tweens().countFor(bullet) > 0 && own->enabled() && swarm->isPlaying();
  }

  // Times of the recorded events of a kind on an object.
  std::vector<double> times(const std::string& name, const std::string& object) {
    std::vector<double> out;
    for (const auto& e : f.recorder().named(name, object)) out.push_back(e.time);
    return out;
  }
  // Move tweens started on an object, as their start times.
  std::vector<double> moveStarts(const std::string& object) {
    std::vector<double> out;
    for (const auto& e : f.recorder().named("tween.start", object)) {
      if (e.data["kind"] == "move") out.push_back(e.time);
    }
    return out;
  }
  // Spawns other than the bullets thrown by the helpers above (debris, skeletons).
  std::vector<platform::Event> deathSpawns() {
    std::vector<platform::Event> out;
    for (const auto& e : f.recorder().named("spawn")) {
      if (e.data["template"] != "bullet") out.push_back(e);
    }
    return out;
  }
  // Objects activated (or deactivated) after `since`, in order.
  std::vector<std::string> activations(bool active, double since = -1.0) {
    std::vector<std::string> out;
    for (const auto& e : f.recorder().named("object.active")) {
      if (e.time > since && e.data["active"] == active) out.push_back(e.object);
    }
    return out;
  }

  testing_support::SceneFixture f;

 private:
  int bullets_ = 0;
};

}  // namespace enemies_test
