// Level results as the simulator reads them off a running world: level number and index, won or
// lost, when, the throws since the level's load and the enemies killed in it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/level_results.h"
#include "app/sim/progress.h"
#include "enemies/enemy.h"
#include "platform/views.h"
#include "scene_fixture.h"

using sim::LevelResult;
using testing_support::SceneFixture;

namespace {

class SimLevelResults : public ::testing::Test {
 protected:
  void SetUp() override { results.attach(*f.world); }

  void press(const std::string& control) {
    ASSERT_TRUE(platform::pressControl(*f.world, control)) << control;
    f.step();
  }
  void tapAfterAWhile(float x, float y) {
    f.runFor(0.6);  // past the half second between acting releases
    f.tap(x, y);
    f.step();
  }

  // Declared before the world's owner, so it outlives the world's recording.
  sim::LevelResults results;
  SceneFixture f;
};

TEST_F(SimLevelResults, AWinAndALossWithTheThrowsOfEachLoad) {
  f.loadFile("sim_tiny.json");
  f.runFor(1.0);
  f.tap(540, 1580);  // the play control: the level's first release, only counted
  f.step();
  tapAfterAWhile(540, 900);
  tapAfterAWhile(540, 900);
  tapAfterAWhile(540, 900);
  press("win");
  // Pressed between frames, so the press (and the result) carries the last frame's time.
  const double pressedAt = f.world->time();
  press("next");  // the reload happens at the end of this frame
  ASSERT_EQ(results.results().size(), 1u);
  const LevelResult first = results.results()[0];
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.index, 0);
  EXPECT_TRUE(first.won);
  EXPECT_EQ(first.throws, 3);
  EXPECT_EQ(first.enemiesKilled, 0);
  EXPECT_DOUBLE_EQ(first.time, pressedAt);

  // The second load starts its own count.
  f.runFor(1.0);
  f.tap(540, 1580);
  f.step();
  tapAfterAWhile(540, 900);
  press("lose");
  press("retry");
  ASSERT_EQ(results.results().size(), 2u);
  const LevelResult second = results.results()[1];
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(second.index, 1);
  EXPECT_FALSE(second.won);
  EXPECT_EQ(second.throws, 1);

  // A replay after a loss is the same level again.
  press("lose");
  press("retry");
  ASSERT_EQ(results.results().size(), 3u);
  EXPECT_EQ(results.results()[2].number, 2);
  EXPECT_EQ(results.results()[2].index, 1);
  EXPECT_EQ(results.results()[2].throws, 0);
}

TEST_F(SimLevelResults, ALevelWithoutAResultYetKeepsItsThrowsForTheTotals) {
  f.loadFile("sim_tiny.json");
  f.runFor(1.0);
  f.tap(540, 1580);
  f.step();
  tapAfterAWhile(540, 900);
  tapAfterAWhile(540, 900);
  EXPECT_TRUE(results.results().empty());
  EXPECT_EQ(results.unfinishedThrows(), 2);
  EXPECT_EQ(sim::totalsLine(results.results(), f.world->time(), results.unfinishedThrows(),
                            results.unfinishedKills()),
            "totals: 0 levels, 0 won, 0 lost, " + sim::secondsText(f.world->time()) +
                " simulated, 2 throws, 0 enemies killed");
  // Once the level has its result, its throws are the result's, counted once; the next load
  // has nothing of its own yet.
  press("win");
  press("next");
  ASSERT_EQ(results.results().size(), 1u);
  EXPECT_EQ(results.results()[0].throws, 2);
  EXPECT_EQ(results.unfinishedThrows(), 0);
}

TEST_F(SimLevelResults, CountsTheEnemiesKilledDuringTheLevel) {
  f.loadFile("sim_tiny.json");
  f.step();
  f.component<game::Enemy>("enemy0").Killed = true;
  press("win");
  press("next");
  ASSERT_EQ(results.results().size(), 1u);
  EXPECT_EQ(results.results()[0].enemiesKilled, 1);
}

TEST_F(SimLevelResults, AnEnemyMarkedKilledInTheSceneIsNotALevelsKill) {
  std::ifstream in(testing_support::scenePath("sim_tiny.json"));
  nlohmann::json scene = nlohmann::json::parse(in);
  bool marked = false;
  for (auto& o : scene["objects"]) {
    if (o["id"] != "level0") continue;
    for (auto& child : o["children"]) {
      if (child["id"] != "enemy0") continue;
      child["components"][0]["Killed"] = true;
      marked = true;
    }
  }
  ASSERT_TRUE(marked);
  f.loadText(scene.dump());
  f.step();
  press("win");
  press("next");
  ASSERT_EQ(results.results().size(), 1u);
  EXPECT_EQ(results.results()[0].enemiesKilled, 0);
}

TEST_F(SimLevelResults, OnlyTheShootersProjectileCountsAsAThrow) {
  f.loadFile("sim_tiny.json");
  f.step();
  // Debris and skeletons are spawned too, when an enemy dies; they are no throws.
  f.world->spawn(platform::TemplateRef{"debris"}, {0, 0, 0}, platform::identityRotation());
  f.world->spawn(platform::TemplateRef{"bullet"}, {0, 0, 0}, platform::identityRotation());
  press("lose");
  press("retry");
  ASSERT_EQ(results.results().size(), 1u);
  EXPECT_EQ(results.results()[0].throws, 1);
}

TEST(SimProgress, LevelAndTotalsLines) {
  const LevelResult won{3, 2, true, 84.534, 14, 5};
  const LevelResult lost{4, 3, false, 90.0, 1, 1};
  EXPECT_EQ(sim::levelLine(won), "level 3 (index 2): won at 84.53 s, 14 throws, 5 enemies killed");
  EXPECT_EQ(sim::levelLine(lost), "level 4 (index 3): lost at 90.00 s, 1 throw, 1 enemy killed");
  EXPECT_EQ(sim::totalsLine({won, lost}, 1002.4),
            "totals: 2 levels, 1 won, 1 lost, 1002.40 s simulated, 15 throws, 6 enemies killed");
  EXPECT_EQ(sim::totalsLine({}, 10.0),
            "totals: 0 levels, 0 won, 0 lost, 10.00 s simulated, 0 throws, 0 enemies killed");
  EXPECT_EQ(sim::totalsLine({lost}, 10.0),
            "totals: 1 level, 0 won, 1 lost, 10.00 s simulated, 1 throw, 1 enemy killed");
  EXPECT_EQ(sim::totalsLine({lost}, 10.0, 3, 2),
            "totals: 1 level, 0 won, 1 lost, 10.00 s simulated, 4 throws, 3 enemies killed");
}

}  // namespace
