// What an insect bullet does on the arena scene when it touches a hostage, a body zone or the
// ground, and the zone's insects and pieces over the following seconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies_arena.h"
#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/dissolve.h"
#include "platform/particle_system.h"
#include "platform/ragdoll.h"
#include "platform/services.h"
#include "platform/views.h"
#include "shooting/trackobjectfromscreen.h"

using enemies_test::EnemiesArena;
using enemies_test::kFrame;
using platform::GameObject;
using platform::Vec3;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

bool swarmStopped(const GameObject& bullet) {
  for (const GameObject* o : {&bullet, static_cast<const GameObject*>(bullet.children().front())}) {
    if (o->getComponent<platform::ParticleSystem>()->isPlaying()) return false;
  }
  return true;
}

}  // namespace

using EnemiesInsectHostage = EnemiesArena;

TEST_F(EnemiesInsectHostage, AHitLosesTheLevelAndStopsTheBulletWhereItIs) {
  manager().Startplaying();
  GameObject& bullet = spawnBullet();
  f.runUntil(0.5);
  const Vec3 at = bullet.transform().position();
  touch(bullet, "hostage");

  EXPECT_FALSE(manager().startplay);
  EXPECT_EQ(f.recorder().count("view.show", "loseview"), 1u);
  EXPECT_TRUE(f.object("hostagefx").activeSelf());
  EXPECT_EQ(f.world->tweens().countFor(bullet), 0);
  EXPECT_FALSE(bullet.getComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(swarmStopped(bullet));
  f.runFor(1.0);
  EXPECT_EQ(bullet.transform().position(), at);
  EXPECT_TRUE(bullet.activeSelf());
}

using EnemiesInsectZone = EnemiesArena;

TEST_F(EnemiesInsectZone, AZoneWithoutMarkerIsEatenWithoutHitReactionOrHalt) {
  collider("player").setEnabled(false);
  enemy().run(true);
  // Two zones already gone, so the death check this hit starts is the one that decides.
  enemy().Zoneeated[3] = true;
  enemy().Zoneeated[4] = true;
  f.runUntil(0.5);
  GameObject& bullet = hit("z1");

  EXPECT_TRUE(enemy().Zoneeated[1]);
  EXPECT_EQ(f.recorder().named("sprite.set", "face").back().data["texture"], "angry");
  const auto haptics = f.recorder().named("haptic");
  ASSERT_EQ(haptics.size(), 1u);
  EXPECT_EQ(haptics[0].data["kind"], static_cast<int>(platform::HapticKind::HeavyImpact));
  EXPECT_TRUE(f.component<platform::DissolveActivator>("m1").activated());
  EXPECT_TRUE(f.object("i1").activeSelf());
  EXPECT_FALSE(fliesOn(bullet));
  EXPECT_FALSE(bullet.getComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(swarmStopped(bullet));
  // No flinch, and the chase goes on.
  EXPECT_THAT(f.recorder().named("ragdoll.hit"), IsEmpty());
  EXPECT_EQ(f.world->tweens().countFor(f.object("enemy")), 1);

  f.runUntil(2.5 - kFrame);
  EXPECT_FALSE(enemy().Killed);
  f.step();
  EXPECT_TRUE(enemy().Killed);
}

TEST_F(EnemiesInsectZone, AMarkerZoneFlinchesAgainstItsForwardAndHaltsTheEnemyForASecond) {
  collider("player").setEnabled(false);
  enemy().run(true);
  f.runUntil(0.5);
  hit("z0");

  const auto hits = f.recorder().named("ragdoll.hit", "enemy");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].data["parts"], nlohmann::json({7}));
  // The head zone is turned a quarter on the enemy, which faces the character: its forward is
  // world -x, so the flinch pushes along +x with the bullet's hit force (40).
  const auto force = hits[0].data["force"];
  EXPECT_NEAR(force[0].get<double>(), 40.0, 1e-3);
  EXPECT_NEAR(force[1].get<double>(), 0.0, 1e-3);
  EXPECT_NEAR(force[2].get<double>(), 0.0, 1e-3);
  EXPECT_EQ(f.world->tweens().countFor(f.object("enemy")), 0);

  f.runUntil(1.5 + kFrame);
  const auto starts = moveStarts("enemy");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NEAR(starts[1], 1.5, kFrame + 1e-9);
}

TEST_F(EnemiesInsectZone, TwoBulletsOnOneZoneInOneStepEatItOnce) {
  GameObject& first = spawnBullet();
  GameObject& second = spawnBullet();
  touch(first, "z2");
  touch(second, "z2");

  EXPECT_FALSE(fliesOn(first));
  EXPECT_TRUE(fliesOn(second));
  EXPECT_EQ(f.recorder().count("haptic"), 1u);
  EXPECT_EQ(f.recorder().count("ragdoll.hit"), 1u);
  EXPECT_EQ(f.recorder().count("ragdoll.refused"), 0u);
  EXPECT_EQ(f.recorder().count("dissolve", "m2"), 1u);
}

TEST_F(EnemiesInsectZone, ABulletFliesOnThroughAnEatenZoneAndMayEatAnotherLater) {
  hit("z5");
  f.runUntil(1.0);
  GameObject& bullet = spawnBullet();
  touch(bullet, "z5");
  EXPECT_TRUE(fliesOn(bullet));
  EXPECT_EQ(f.recorder().count("haptic"), 1u);
  f.runUntil(1.5);
  touch(bullet, "z4");
  EXPECT_TRUE(enemy().Zoneeated[4]);
  EXPECT_FALSE(fliesOn(bullet));
}

TEST_F(EnemiesInsectZone, ABulletFliesOnThroughEveryZoneOfADyingEnemy) {
  for (const char* zone : {"z1", "z3", "z4"}) hit(zone);
  f.runUntil(2.0 + kFrame);
  ASSERT_TRUE(enemy().Killed);
  const std::size_t haptics = f.recorder().count("haptic");
  GameObject& bullet = spawnBullet();
  for (const char* zone : {"z0", "z1", "z2", "z3", "z4", "z5"}) {
    touch(bullet, zone);
    EXPECT_TRUE(fliesOn(bullet)) << zone;
  }
  EXPECT_EQ(f.recorder().count("haptic"), haptics);
  EXPECT_FALSE(enemy().Zoneeated[0]);
  EXPECT_THAT(f.recorder().named("ragdoll.hit"), IsEmpty());
}

TEST_F(EnemiesInsectZone, OtherCollidersAreIgnored) {
  manager().Startplaying();
  GameObject& bullet = spawnBullet();
  // The character and an enemy's own body are neither hostage, zone nor ground.
  touch(bullet, "player");
  touch(bullet, "enemy");
  EXPECT_TRUE(fliesOn(bullet));
  EXPECT_EQ(f.recorder().count("haptic"), 0u);
  EXPECT_TRUE(manager().startplay);
  EXPECT_EQ(f.recorder().count("dissolve"), 0u);
}

// --- The onboarding pointer ------------------------------------------------------------------

struct PointerCase {
  const char* name;
  int storedLevel;
  bool pointerShown;
  bool moves;
};

class EnemiesInsectPointer : public EnemiesArena,
                             public ::testing::WithParamInterface<PointerCase> {};

TEST_P(EnemiesInsectPointer, MovesToANewTargetOnTheFirstLevelOnlyWhileShown) {
  const PointerCase& c = GetParam();
  if (c.storedLevel != 0) load(c.storedLevel);
  f.object("onboarding").setActive(c.pointerShown);
  f.step();
  // What the pointer would pick next: the hit must draw exactly that, or nothing at all.
  platform::Random expected = f.world->random();
  const int pick = expected.range(0, 8);
  platform::Random untouched = f.world->random();
  const int before = f.component<game::Trackobjectfromscreen>("pointer").randomnumber;

  hit("z2");

  const int after = f.component<game::Trackobjectfromscreen>("pointer").randomnumber;
  if (c.moves) {
    EXPECT_EQ(after, pick);
    EXPECT_EQ(f.world->random().next(), expected.next());
  } else {
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.world->random().next(), untouched.next());
  }
  // The pointer aside, the hit runs in full.
  EXPECT_TRUE(enemy().Zoneeated[2]);
  EXPECT_EQ(f.recorder().count("haptic"), 1u);
  EXPECT_EQ(f.recorder().count("ragdoll.hit"), 1u);
  EXPECT_TRUE(f.component<platform::DissolveActivator>("m2").activated());
  EXPECT_TRUE(f.object("i2").activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemiesInsectPointer,
                         ::testing::Values(PointerCase{"FirstLevelShown", 0, true, true},
                                           // Hidden by an earlier death or by video mode.
                                           PointerCase{"FirstLevelHidden", 0, false, false},
                                           PointerCase{"SecondLevel", 1, true, false},
                                           PointerCase{"LaterLevel", 7, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- The ground ------------------------------------------------------------------------------

using EnemiesInsectGround = EnemiesArena;

TEST_F(EnemiesInsectGround, TheGroundEndsTheFlightOnly) {
  GameObject& bullet = spawnBullet();
  touch(bullet, "ground");
  EXPECT_EQ(f.world->tweens().countFor(bullet), 0);
  EXPECT_TRUE(bullet.getComponent<platform::Collider>()->enabled());
  EXPECT_FALSE(swarmStopped(bullet));
}

TEST_F(EnemiesInsectGround, ABulletRestingOnTheGroundEatsAZoneThatRunsIntoIt) {
  collider("player").setEnabled(false);
  // Thrown down onto the ground patch, on the enemy's way to the character.
  GameObject* bullet = f.world->spawn(platform::TemplateRef{"bullet"}, {0.0f, 3.0f, 10.0f},
                                      platform::identityRotation());
  f.world->tweens().moveTo(*bullet, {0.0f, -1.0f, 10.0f}, 1.0, platform::Ease::Linear);
  f.runUntil(1.0);
  const Vec3 resting = bullet->transform().position();
  ASSERT_GT(resting.y, 0.5f) << "the ground must stop the fall";
  ASSERT_EQ(f.world->tweens().countFor(*bullet), 0);
  ASSERT_TRUE(bullet->getComponent<platform::Collider>()->enabled());
  EXPECT_FALSE(enemy().Zoneeated[1]);

  enemy().run(true);
  f.runUntil(2.5);
  // The belly zone, the one at the bullet's height and line, is eaten.
  EXPECT_THAT(enemy().Zoneeated, ElementsAre(false, true, false, false, false, false));
  EXPECT_FALSE(bullet->getComponent<platform::Collider>()->enabled());
  EXPECT_EQ(bullet->transform().position(), resting);
}

// --- The zone's insects and pieces -----------------------------------------------------------

using EnemiesInsectZoneSequence = EnemiesArena;

TEST_F(EnemiesInsectZoneSequence, InsectsAtOncePiecesAtThreeSecondsInsectsAtThreeAndAFifth) {
  hit("z1");
  EXPECT_TRUE(f.object("i1").activeSelf());
  // A piece that is gone by then is skipped.
  f.object("p1").destroy();
  f.runUntil(3.0 - kFrame);
  EXPECT_TRUE(f.object("m1").activeSelf());
  f.step();
  EXPECT_FALSE(f.object("m1").activeSelf());
  EXPECT_TRUE(f.object("i1").activeSelf());
  f.runUntil(3.2 - kFrame);
  EXPECT_TRUE(f.object("i1").activeSelf());
  f.step();
  EXPECT_FALSE(f.object("i1").activeSelf());
  EXPECT_THAT(activations(false), ElementsAre("m1", "i1"));
}

TEST_F(EnemiesInsectZoneSequence, AHitOnAnEnemyGoneBeforeItsStepsLeavesTheZoneAsItIs) {
  hit("z1");
  f.runUntil(1.0);
  hit("z3");
  f.runUntil(1.5);
  hit("z4");
  f.runUntil(3.2 + kFrame);
  // The first hit's zone is cleared while the enemy is dying.
  EXPECT_FALSE(f.object("m1").activeSelf());
  EXPECT_FALSE(f.object("i1").activeSelf());

  f.runUntil(5.0);
  ASSERT_FALSE(f.object("enemy").activeSelf());
  // The last hit's steps at 4.5 s and 4.7 s find no enemy.
  EXPECT_TRUE(f.object("m4").activeSelf());
  EXPECT_TRUE(f.object("p4").activeSelf());
  EXPECT_TRUE(f.object("i4").activeSelf());
}
