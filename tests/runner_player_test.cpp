// Player: the class-wide reference to the character, and the loss when an enemy touches it,
// in every state of the game; colliders with any other tag leave the game as it is.
#include <gtest/gtest.h>

#include <string>

#include "flow/gamemanager.h"
#include "platform/collider.h"
#include "platform/spline.h"
#include "runner/player.h"
#include "scene_fixture.h"

using testing_support::SceneFixture;

namespace {

class RunnerPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.loadFile("runner_zones.json");
    scene.step();
  }
  game::Player& player() { return scene.component<game::Player>("player"); }
  game::Gamemanager& manager() { return scene.component<game::Gamemanager>("gm"); }
  platform::Collider& collider(const std::string& id) {
    return scene.component<platform::Collider>(id);
  }
  std::size_t losesShown() { return scene.recorder().count("view.show", "loseView"); }

  SceneFixture scene;
};

TEST_F(RunnerPlayer, CreationHookStoresTheCharacter) {
  EXPECT_EQ(game::Player::Playerscript.get(), &player());
  // A fresh load replaces the reference with the new scene's character.
  scene.loadFile("runner_zones.json");
  EXPECT_EQ(game::Player::Playerscript.get(), &player());
}

struct StateCase {
  const char* name;
  void (*reach)(game::Gamemanager&);
};

class RunnerPlayerEnemy : public RunnerPlayer, public ::testing::WithParamInterface<StateCase> {};

TEST_P(RunnerPlayerEnemy, EnemyTouchLosesTheLevelEveryTime) {
  GetParam().reach(manager());
  const std::size_t shown = losesShown();
  scene.component<platform::SplineFollower>("player").setFollowSpeed(20.0f);

  player().onTriggerEnter(collider("intruderEnemy"));
  EXPECT_EQ(losesShown(), shown + 1);
  EXPECT_FALSE(manager().startplay);
  EXPECT_EQ(scene.component<platform::SplineFollower>("player").getFollowSpeed(), 0.0f);

  // A second enemy (here the stop's own enemy) loses it again.
  player().onTriggerEnter(collider("enemyA"));
  EXPECT_EQ(losesShown(), shown + 2);
}

INSTANTIATE_TEST_SUITE_P(
    States, RunnerPlayerEnemy,
    ::testing::Values(StateCase{"BeforePlay", [](game::Gamemanager&) {}},
                      StateCase{"Playing", [](game::Gamemanager& m) { m.Startplaying(); }},
                      StateCase{"AfterLoss",
                                [](game::Gamemanager& m) {
                                  m.Startplaying();
                                  m.GameLose();
                                }},
                      StateCase{"AfterWin",
                                [](game::Gamemanager& m) {
                                  m.Startplaying();
                                  m.Gamewin();
                                }}),
    [](const auto& param) { return std::string(param.param.name); });

class RunnerPlayerOther : public RunnerPlayer, public ::testing::WithParamInterface<const char*> {};

TEST_P(RunnerPlayerOther, OtherCollidersAreIgnored) {
  manager().Startplaying();
  player().onTriggerEnter(collider(GetParam()));
  scene.step();
  EXPECT_EQ(losesShown(), 0u);
  EXPECT_TRUE(manager().startplay);
}

// A bullet, tags that differ from "Enemy" or "Player" only in case, no tag, a path zone.
INSTANTIATE_TEST_SUITE_P(Tags, RunnerPlayerOther,
                         ::testing::Values("intruderInsect", "intruderLowerEnemy",
                                           "intruderLowercase", "intruderUntagged", "jumpA",
                                           "stopEnemies"));

TEST_F(RunnerPlayer, EnemyWalkingIntoTheCharacterLosesTheLevel) {
  manager().Startplaying();
  scene.object("intruderEnemy")
      .transform()
      .setPosition(scene.object("player").transform().position());
  scene.step();
  EXPECT_EQ(losesShown(), 1u);
  EXPECT_FALSE(manager().startplay);
}

}  // namespace
