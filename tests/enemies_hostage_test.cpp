// The hostage on the arena scene: it cheers each time the character reaches it, and every bullet
// that hits it loses the level again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "enemies/hostage.h"
#include "enemies_arena.h"
#include "platform/animator.h"

using enemies_test::EnemiesArena;

using EnemiesHostage = EnemiesArena;

TEST_F(EnemiesHostage, CheersOnTheCharactersEntryOnlyAndAlsoAfterBeingHit) {
  auto& hostage = f.component<game::Hostage>("hostage");
  // The controller sits on the hostage's parent.
  auto& cheer = f.component<platform::Animator>("hostageroot");
  hostage.onTriggerEnter(collider("enemy"));
  hostage.onTriggerEnter(collider("z1"));
  EXPECT_EQ(cheer.triggerCount("Happy"), 0);
  hostage.onTriggerEnter(collider("player"));
  EXPECT_EQ(cheer.triggerCount("Happy"), 1);

  hit("hostage");
  hostage.onTriggerEnter(collider("player"));
  EXPECT_EQ(cheer.triggerCount("Happy"), 2);
}

TEST_F(EnemiesHostage, EveryHitLosesTheLevelAgainAndShowsTheInsects) {
  manager().Startplaying();
  ASSERT_FALSE(f.object("hostagefx").activeSelf());
  hit("hostage");
  EXPECT_TRUE(f.object("hostagefx").activeSelf());
  EXPECT_FALSE(manager().startplay);
  f.runFor(1.0);
  hit("hostage");
  EXPECT_EQ(f.recorder().count("view.show", "loseview"), 2u);
  EXPECT_TRUE(f.object("hostagefx").activeSelf());
  // The character halts on each loss.
  EXPECT_EQ(f.recorder().count("follow.speed", "player"), 2u);
}
