// The enemy on the arena scene: its faces, the chase, halts and their resume, the death check and
// the death with its bookkeeping on the current stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "enemies_arena.h"
#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/dissolve.h"
#include "platform/spline.h"
#include "platform/sprite.h"

using enemies_test::EnemiesArena;
using enemies_test::kFrame;
using platform::Vec3;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

MATCHER_P2(Near, expected, tolerance, "") {
  return std::abs(arg - expected) <= tolerance;
}

void expectVecNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

// --- Faces -----------------------------------------------------------------------------------

using EnemiesFace = EnemiesArena;

TEST_F(EnemiesFace, HappyAtStartThenAngryOnEveryEatenZone) {
  auto faces = f.recorder().named("sprite.set", "face");
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].data["texture"], "happy");
  // The whole texture, centred, at 100 pixels a unit.
  EXPECT_EQ(faces[0].data["rect"], nlohmann::json({0, 0, 256, 128}));
  EXPECT_EQ(faces[0].data["pivot"], nlohmann::json({0.5, 0.5}));
  EXPECT_EQ(faces[0].data["pixelsPerUnit"], 100);

  hit("z1");
  f.step();
  hit("z3");
  faces = f.recorder().named("sprite.set", "face");
  ASSERT_EQ(faces.size(), 3u);
  for (std::size_t i = 1; i < faces.size(); ++i) {
    EXPECT_EQ(faces[i].data["texture"], "angry");
    EXPECT_EQ(faces[i].data["rect"], nlohmann::json({0, 0, 200, 100}));
  }
  const platform::Sprite* shown = f.component<platform::SpriteRenderer>("face").sprite();
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown->worldSize().x, 2.0f);
  EXPECT_FLOAT_EQ(shown->worldSize().y, 1.0f);
}

// --- Chase -----------------------------------------------------------------------------------

using EnemiesChase = EnemiesArena;

struct ChaseCase {
  const char* name;
  Vec3 player;
  float speed;
  double duration;
};

class EnemiesChaseDuration : public EnemiesArena,
                             public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(EnemiesChaseDuration, IsTheThreeDimensionalDistanceOverTheSpeedAtTheEnemysOwnHeight) {
  const ChaseCase& c = GetParam();
  // The character's collider stays out of the way so that no loss cuts the chase short.
  collider("player").setEnabled(false);
  f.object("player").transform().setPosition(c.player);
  enemy().Enemyspeed = c.speed;
  const Vec3 from = f.object("enemy").transform().position();
  enemy().run(true);

  EXPECT_TRUE(f.component<platform::Animator>("enemy").getBool("Run"));
  auto moves = f.recorder().named("tween.start", "enemy");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NEAR(moves[0].data["duration"].get<double>(), c.duration, 1e-5);
  EXPECT_EQ(moves[0].data["ease"], "linear");
  // The target keeps the enemy's height.
  EXPECT_EQ(moves[0].data["to"], nlohmann::json({c.player.x, from.y, c.player.z}));

  // Constant speed: each quarter of the time covers a quarter of the way.
  const Vec3 target{c.player.x, from.y, c.player.z};
  for (double quarter : {0.25, 0.5, 0.75, 1.0}) {
    f.runUntil(quarter * c.duration);
    const auto done = static_cast<float>(f.world->time() / c.duration);
    expectVecNear(f.object("enemy").transform().position(),
                  from + (target - from) * std::min(done, 1.0f), 1e-2f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnemiesChaseDuration,
    ::testing::Values(ChaseCase{"Level", {0, 0, 0}, 10.0f, 2.0},
                      // 20 along and 15 up make 25: the climb counts, but the enemy stays low.
                      ChaseCase{"Higher", {0, 15, 0}, 10.0f, 2.5},
                      ChaseCase{"Diagonal", {12, 0, 4}, 4.0f, 5.0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(EnemiesChase, AChaseStartedOnTopOfAnotherAddsASecondTween) {
  collider("player").setEnabled(false);
  enemy().run(true);
  f.runUntil(0.5);
  enemy().run(true);
  EXPECT_EQ(f.world->tweens().countFor(f.object("enemy")), 2);
}

// --- Halt and resume -------------------------------------------------------------------------

using EnemiesHalt = EnemiesArena;

TEST_F(EnemiesHalt, TwoHaltsHalfASecondApartResumeOnceOneSecondAfterTheSecond) {
  collider("player").setEnabled(false);
  enemy().run(true);
  f.runUntil(0.5);
  enemy().run(false);
  EXPECT_EQ(f.world->tweens().countFor(f.object("enemy")), 0);
  // The halt leaves "Run" as it is.
  EXPECT_TRUE(f.component<platform::Animator>("enemy").getBool("Run"));
  f.runUntil(1.0);
  enemy().run(false);
  f.runUntil(4.0);

  const auto starts = moveStarts("enemy");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_THAT(starts[1], Near(2.0, kFrame + 1e-9));
}

TEST_F(EnemiesHalt, AResumeAfterTheLossStillRestartsTheChase) {
  collider("player").setEnabled(false);
  manager().Startplaying();
  enemy().run(true);
  f.runUntil(0.5);
  enemy().run(false);
  f.runUntil(0.8);
  manager().GameLose();
  ASSERT_FALSE(f.component<platform::Animator>("enemy").getBool("Run"));
  const Vec3 halted = f.object("enemy").transform().position();

  f.runUntil(1.5 + kFrame);
  EXPECT_TRUE(f.component<platform::Animator>("enemy").getBool("Run"));
  const auto moves = f.recorder().named("tween.start", "enemy");
  ASSERT_EQ(moves.size(), 2u);
  // Towards the character from where the halt left it.
  EXPECT_NEAR(moves[1].data["duration"].get<double>(), glm::length(halted) / 10.0, 1e-4);
}

TEST_F(EnemiesHalt, AResumeDueWhileDyingOrAfterDeathDoesNothing) {
  for (const char* zone : {"z1", "z3", "z4"}) hit(zone);
  f.runUntil(1.5);
  // A hit reaction on the head halts it: the resume falls due at 2.5 s, while it is dying.
  hit("z0");
  f.runUntil(3.5);
  ASSERT_TRUE(enemy().Killed);
  // A halt during the death: its resume would fall due after the enemy is gone.
  enemy().run(false);
  f.runUntil(6.0);

  EXPECT_THAT(moveStarts("enemy"), IsEmpty());
  EXPECT_THAT(f.recorder().named("anim.bool", "enemy"), IsEmpty());
  EXPECT_FALSE(f.object("enemy").activeSelf());
}

// --- Death -----------------------------------------------------------------------------------

using EnemiesDeath = EnemiesArena;

TEST_F(EnemiesDeath, ZonesEatenAtZeroOneAndOneAndAHalfDieAtTwoAndAreGoneAtFour) {
  manager().Startplaying();
  ASSERT_TRUE(f.object("onboarding").activeSelf());
  makeCurrentStop("stop");
  collider("player").setEnabled(false);
  // A slow chase, so that the death has to freeze it.
  enemy().Enemyspeed = 2.0f;
  enemy().run(true);

  hit("z1");
  f.runUntil(1.0);
  hit("z3");
  f.runUntil(1.5);
  hit("z4");

  f.runUntil(2.0 - kFrame);
  EXPECT_FALSE(enemy().Killed);
  const std::size_t dissolvesBefore = f.recorder().count("dissolve");
  const double deathAt = f.world->time() + kFrame;

  f.step();
  EXPECT_TRUE(enemy().Killed);
  EXPECT_FALSE(collider("enemy").enabled());
  EXPECT_FLOAT_EQ(f.component<platform::Animator>("enemy").speed(), 0.0f);
  // The whole zones dissolve and get their insects, in ascending zone order.
  std::vector<std::string> dissolved;
  const auto all = f.recorder().named("dissolve");
  for (std::size_t i = dissolvesBefore; i < all.size(); ++i) dissolved.push_back(all[i].object);
  EXPECT_THAT(dissolved, ElementsAre("m0", "m2", "m5"));
  EXPECT_THAT(activations(true, deathAt - 1e-6), ElementsAre("i0", "i2", "i5"));
  EXPECT_FALSE(f.object("onboarding").activeSelf());
  EXPECT_EQ(f.world->tweens().countFor(f.object("enemy")), 0);
  EXPECT_THAT(stop().Allenemy, IsEmpty());
  const Vec3 frozen = f.object("enemy").transform().position();
  EXPECT_LT(frozen.z, 20.0f - 1.0f);

  // The checks of the later hits find the death decided and start no second one.
  f.runUntil(4.0 - kFrame);
  EXPECT_TRUE(f.object("enemy").activeSelf());
  EXPECT_THAT(deathSpawns(), IsEmpty());
  f.step();
  EXPECT_FALSE(f.object("enemy").activeSelf());
  const auto spawns = deathSpawns();
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_EQ(spawns[0].data["template"], "debris");
  EXPECT_EQ(spawns[1].data["template"], "skeleton");
  platform::GameObject& debris = f.object(spawns[0].object);
  platform::GameObject& skeleton = f.object(spawns[1].object);
  expectVecNear(debris.transform().position(), frozen + Vec3(0.0f, 5.0f, 0.0f));
  expectVecNear(skeleton.transform().position(), frozen);
  const Vec3 facing = f.object("enemy").transform().forward();
  expectVecNear(debris.transform().forward(), facing);
  expectVecNear(skeleton.transform().forward(), facing);
  EXPECT_EQ(f.recorder().count("anim.speed", "enemy"), 1u);

  // The stop, now empty, lets the character run on two seconds later.
  f.runUntil(6.0 - kFrame);
  EXPECT_THAT(f.recorder().named("follow.speed", "player"), IsEmpty());
  f.step();
  const auto speeds = f.recorder().named("follow.speed", "player");
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_EQ(speeds[0].data["speed"], 20.0);
  EXPECT_TRUE(f.component<platform::Animator>("player").getBool("Run"));
}

// Which stop is current when the enemy dies: none, its own, or another one.
struct StopCase {
  const char* name;
  const char* current;  // "" for none
  bool ownListEmptied;
  bool characterRunsOn;
};

class EnemiesDeathStop : public EnemiesArena, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EnemiesDeathStop, RemovesItselfFromTheCurrentStopOnlyAndAsksItToContinue) {
  const StopCase& c = GetParam();
  manager().Startplaying();
  if (std::string(c.current).empty()) {
    ASSERT_FALSE(manager().ZoneStoped);
  } else {
    makeCurrentStop(c.current);
  }
  for (const char* zone : {"z1", "z3", "z4"}) hit(zone);
  f.runUntil(4.0 + kFrame);

  // Whatever the stop, the death runs its whole course.
  EXPECT_TRUE(enemy().Killed);
  EXPECT_FALSE(f.object("enemy").activeSelf());
  EXPECT_EQ(deathSpawns().size(), 2u);
  EXPECT_EQ(stop("stop").Allenemy.empty(), c.ownListEmptied);
  EXPECT_EQ(stop("stop2").Allenemy.size(), 1u);

  f.runUntil(7.0);
  EXPECT_EQ(f.recorder().count("follow.speed", "player"), c.characterRunsOn ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemiesDeathStop,
                         ::testing::Values(StopCase{"NoCurrentStop", "", false, false},
                                           StopCase{"OwnStop", "stop", true, true},
                                           // Not in that list: the other stop waits on.
                                           StopCase{"AnotherStop", "stop2", false, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EnemiesDeath, TwoEatenZonesNeverKill) {
  hit("z1");
  f.runUntil(5.0);
  hit("z5");
  f.runUntil(30.0);
  EXPECT_FALSE(enemy().Killed);
  EXPECT_TRUE(f.object("enemy").activeSelf());
  EXPECT_TRUE(collider("enemy").enabled());
  EXPECT_THAT(deathSpawns(), IsEmpty());
  EXPECT_EQ(f.recorder().count("anim.speed", "enemy"), 0u);
}

TEST_F(EnemiesDeath, TheDissolveStartsAtTheZoneMeshPositionOnce) {
  enemy().activemfx(2);
  enemy().activemfx(2);
  const auto& dissolve = f.component<platform::DissolveActivator>("m2");
  ASSERT_TRUE(dissolve.activated());
  expectVecNear(dissolve.hitPosition(), f.object("m2").transform().position());
  EXPECT_EQ(f.recorder().count("dissolve", "m2"), 1u);
  EXPECT_EQ(f.recorder().count("dissolve"), 1u);
}
