// Path zones: what the character's first entry into each kind of zone does to its follow speed,
// animation and arm insects; the stop that waits for play and sends its enemies; the resume
// check that lets the character run on once the current stop's enemies are gone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "flow/gamemanager.h"
#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/scene_description.h"
#include "platform/spline.h"
#include "runner/dopathmmanager.h"
#include "runner/gameevent.h"
#include "runner/player.h"
#include "scene_fixture.h"

using game::Gameevent;
using testing_support::SceneFixture;

namespace {

// Length of one scene step. A deadline is tested by running to one frame before it, where nothing
// may have happened yet, and then up to it.
constexpr double kFrame = 1.0 / 60.0;
// The order matters: the stop test expects antA to start walking before antB.
const std::vector<std::string> kWalkers{"antA", "antB"};
// Both are on the list of stopEnemies, in this order. The stop test relies on it, and so does the
// one that erases the first entry and expects one enemy to be left.
const std::vector<std::string> kEnemies{"enemyA", "enemyB"};

// Fixture for the zone tests. Most of them call a zone's trigger handler directly through enter(),
// so that no movement or physics is involved, and then read the follower, the animator, the
// walkers and the recorded events.
class RunnerZone : public ::testing::Test {
 protected:
  // Play is still off after this, with the character's follow speed at 20. A test that needs a
  // stop to act must call Startplaying() first.
  void SetUp() override {
    scene.loadFile("runner_zones.json");
    scene.step();
  }

  platform::SplineFollower& follower() {
    return scene.component<platform::SplineFollower>("player");
  }
  platform::Animator& animator(const std::string& id = "player") {
    return scene.component<platform::Animator>(id);
  }
  game::Gamemanager& manager() { return scene.component<game::Gamemanager>("gm"); }
  Gameevent& zone(const std::string& id) { return scene.component<Gameevent>(id); }
  platform::Collider& collider(const std::string& id) {
    return scene.component<platform::Collider>(id);
  }
  // The character's collider enters the zone.
  void enter(const std::string& zoneId) { zone(zoneId).onTriggerEnter(collider("player")); }

  // Counts the live tweens on the object; a walker has one for each loop of laps, a chasing enemy
  // has one.
  int tweensOn(const std::string& id) { return scene.world->tweens().countFor(scene.object(id)); }
  // Not the plain opposite of frozen(): a walker that is not pinned but has no lap running, as
  // while it waits for its delayed first lap, is neither. Tests must therefore ask for the state
  // they mean instead of negating the other.
  bool walking(const std::string& id) {
    return !scene.component<game::Dopathmmanager>(id).frozen() && tweensOn(id) > 0;
  }
  bool frozen(const std::string& id) {
    return scene.component<game::Dopathmmanager>(id).frozen() && tweensOn(id) == 0;
  }
  // Exactly one tween, so an enemy sent twice with two chases running side by side would fail
  // here.
  bool chasing(const std::string& enemy) {
    return animator(enemy).getBool("Run") && tweensOn(enemy) == 1;
  }
  // Every follow speed recorded for the character since the scene was loaded, oldest first. Tests
  // that care only about later writes compare against a size taken earlier.
  std::vector<float> speedsWritten() {
    std::vector<float> speeds;
    for (const auto& e : scene.recorder().named("follow.speed", "player")) {
      speeds.push_back(e.data["speed"].get<float>());
    }
    return speeds;
  }
  // Index of the first event with this name and object recorded from `from` on, or -1.
  int indexOf(const std::string& name, const std::string& object, std::size_t from) {
    // The result is a position in the whole log, not relative to `from`, so results of several
    // calls can be compared to check the order of events.
    const auto& events = scene.recorder().events();
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].name == name && events[i].object == object) return static_cast<int>(i);
    }
    return -1;
  }
  // Play on, with the character halted at a stop that has no enemies (the walkers walking).
  void haltAtEmptyStop() {
    // Play has to be on before the entry, since a stop entered while play is off neither halts the
    // character nor gets used.
    manager().Startplaying();
    enter("stopEmpty");
    // A fatal assertion returns only from this helper, so the calling test still runs on after a
    // failure here.
    ASSERT_EQ(follower().getFollowSpeed(), 0.0f);
  }

  SceneFixture scene;
};

// Traces 20 + 10 = 30, then 30 + 10 = 40, then back to 20: the jumps add to the current speed,
// while Outjump sets a fixed one and does not undo the jumps one by one.
TEST_F(RunnerZone, JumpZonesAddTenEachAndOutjumpReturnsToTwenty) {
  enter("jumpA");
  EXPECT_EQ(follower().getFollowSpeed(), 30.0f);
  EXPECT_EQ(animator().triggerCount("Jump"), 1);
  enter("jumpB");
  EXPECT_EQ(follower().getFollowSpeed(), 40.0f);
  EXPECT_EQ(animator().triggerCount("Jump"), 2);
  enter("outjump");
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_EQ(animator().triggerCount("Jump"), 2) << "Outjump leaves the animation alone";

  // The exact list also proves that each entry writes the speed once, with no values in between.
  EXPECT_EQ(speedsWritten(), (std::vector<float>{30.0f, 40.0f, 20.0f}));
  EXPECT_EQ(scene.recorder().count("anim.bool", "player"), 0u);
}

// Starting from 3.5, subtracting ten or leaving the speed alone could not give 20, so only a fixed
// value passes.
TEST_F(RunnerZone, OutjumpSetsTwentyWhateverTheSpeedWas) {
  follower().setFollowSpeed(3.5f);
  enter("outjump");
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
}

// From a standstill the result is 0 + 10 = 10. A zone that set 30, or added to the normal running
// speed, would fail here though it passes from 20.
TEST_F(RunnerZone, JumpAddsToTheSpeedOfTheMoment) {
  follower().setFollowSpeed(0.0f);
  enter("jumpA");
  EXPECT_EQ(follower().getFollowSpeed(), 10.0f);
}

// Every zone that acts, entered a second time, does nothing at all.
class RunnerZoneOnce : public RunnerZone, public ::testing::WithParamInterface<const char*> {};

TEST_P(RunnerZoneOnce, SecondEntryDoesNothing) {
  // The stop zones among the parameters act only while play is on; without this their first entry
  // would not use them up.
  manager().Startplaying();
  enter(GetParam());
  EXPECT_TRUE(zone(GetParam()).used());

  // Put the character in a state the zone would change again.
  follower().setFollowSpeed(7.0f);
  // The step and the snapshot come after the speed is overwritten, so neither that write nor the
  // effects of the first entry count as events of the second.
  scene.step();
  const std::size_t before = scene.recorder().events().size();
  const int jumps = animator().triggerCount("Jump");
  enter(GetParam());
  scene.step();

  // 7 tells all the zones apart from doing nothing: a jump would make it 17, Outjump and the run
  // zone 20, and a stop 0.
  EXPECT_EQ(follower().getFollowSpeed(), 7.0f);
  EXPECT_EQ(animator().triggerCount("Jump"), jumps);
  EXPECT_EQ(indexOf("follow.speed", "player", before), -1);
  EXPECT_EQ(indexOf("anim.bool", "player", before), -1);
  for (const auto& ant : kWalkers) EXPECT_EQ(indexOf("tween.start", ant, before), -1) << ant;
  for (const auto& ant : kWalkers) EXPECT_EQ(indexOf("tween.kill", ant, before), -1) << ant;
  // The first entry into stopEnemies sent each enemy on one chase, which is still running; no
  // other zone sends them. The parameter is compared with a std::string so that the text is
  // compared, not two pointers.
  for (const auto& enemy : kEnemies)
    EXPECT_EQ(tweensOn(enemy), GetParam() == std::string("stopEnemies") ? 1 : 0) << enemy;
}

// "finish" is left out because it never becomes used, which the test requires after the first
// entry.
INSTANTIATE_TEST_SUITE_P(Zones, RunnerZoneOnce,
                         ::testing::Values("jumpA", "outjump", "stopEnemies", "stopAlone",
                                           "stopEmpty", "runZone"));

// Colliders that are not the character's: an enemy, a bullet, a tag that differs only in case,
// no tag at all. None of them acts on any zone, and the zone still acts for the character later.
struct IntruderCase {
  const char* zone;
  const char* intruder;
};

class RunnerZoneIntruder : public RunnerZone, public ::testing::WithParamInterface<IntruderCase> {};

TEST_P(RunnerZoneIntruder, OnlyTheCharacterActs) {
  const IntruderCase& c = GetParam();
  manager().Startplaying();
  // Taken after Startplaying(), so that events caused by the start of play are not blamed on the
  // intruder.
  const std::size_t before = scene.recorder().events().size();
  zone(c.zone).onTriggerEnter(collider(c.intruder));
  scene.step();

  EXPECT_FALSE(zone(c.zone).used());
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_EQ(indexOf("follow.speed", "player", before), -1);
  EXPECT_EQ(indexOf("anim.bool", "player", before), -1);
  EXPECT_EQ(indexOf("anim.trigger", "player", before), -1);
  for (const auto& ant : kWalkers) EXPECT_EQ(indexOf("tween.start", ant, before), -1) << ant;
  EXPECT_FALSE(manager().ZoneStoped);
  for (const auto& enemy : kEnemies) EXPECT_EQ(tweensOn(enemy), 0) << enemy;

  // The refused touch must not have used up the zone, or the character would later pass through it
  // without effect.
  enter(c.zone);
  EXPECT_TRUE(zone(c.zone).used());
}

// Crosses one zone of each acting kind with five colliders, giving 4 x 5 = 20 cases. enemyA is
// included because it is on the list of stopEnemies itself and still must not set that stop off.
std::vector<IntruderCase> intruderCases() {
  std::vector<IntruderCase> cases;
  for (const char* z : {"jumpA", "outjump", "stopEnemies", "runZone"}) {
    for (const char* who :
         {"intruderEnemy", "intruderInsect", "intruderLowercase", "intruderUntagged", "enemyA"}) {
      cases.push_back({z, who});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Colliders, RunnerZoneIntruder, ::testing::ValuesIn(intruderCases()),
                         [](const auto& param) {
                           // Gives names such as "jumpA_intruderEnemy". GoogleTest accepts only
                           // letters, digits and underscores here and needs each name to be
                           // unique, so new ids must keep to that.
                           return std::string(param.param.zone) + "_" + param.param.intruder;
                         });

// --- Stops ---

TEST_F(RunnerZone, StopWhilePlayingHaltsWalksTheInsectsAndSendsTheEnemiesInOrder) {
  manager().Startplaying();
  // The walkers must be frozen beforehand, so that their tween starts found below can only come
  // from the stop.
  for (const auto& ant : kWalkers) ASSERT_TRUE(frozen(ant)) << ant;
  const std::size_t before = scene.recorder().events().size();
  enter("stopEnemies");

  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  EXPECT_FALSE(animator().getBool("Run"));
  for (const auto& ant : kWalkers) EXPECT_TRUE(walking(ant)) << ant;
  EXPECT_TRUE(zone("stopEnemies").used());
  EXPECT_EQ(manager().ZoneStoped.get(), &zone("stopEnemies"));
  for (const auto& enemy : kEnemies) EXPECT_TRUE(chasing(enemy)) << enemy;

  // Halt, "Run" off, the walkers in array order, then the enemies in list order.
  const std::vector<int> order{
      indexOf("follow.speed", "player", before), indexOf("anim.bool", "player", before),
      indexOf("tween.start", "antA", before),    indexOf("tween.start", "antB", before),
      indexOf("tween.start", "enemyA", before),  indexOf("tween.start", "enemyB", before)};
  // Checked before the order, because a missing step is -1 and would otherwise pass as coming
  // earlier than the next one.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_GE(order[i], 0) << "step " << i;
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(order[i - 1], order[i]) << "step " << i;
  }
}

TEST_F(RunnerZone, EnemiesChaseTowardsTheWaitingCharacter) {
  manager().Startplaying();
  enter("stopEnemies");
  const platform::Vec3 start = scene.object("enemyA").transform().position();
  scene.runFor(5.0);
  const platform::Vec3 now = scene.object("enemyA").transform().position();
  const platform::Vec3 character = scene.object("player").transform().position();
  // Asks only that the gap shrinks by more than one unit in five seconds, so the test does not
  // depend on the exact chase speed.
  EXPECT_LT(glm::distance(now, character), glm::distance(start, character) - 1.0f);
}

TEST_F(RunnerZone, StopSkipsListedEnemiesThatNoLongerExist) {
  scene.object("enemyA").destroy();
  scene.step();
  manager().Startplaying();
  enter("stopEnemies");
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  // The stop's list still names enemyA; the entry has to pass over it and go on to the next enemy
  // instead of giving up.
  EXPECT_TRUE(chasing("enemyB"));
  EXPECT_EQ(manager().ZoneStoped.get(), &zone("stopEnemies"));
}

TEST_F(RunnerZone, StopWithoutEnemiesHaltsButIsNoCurrentStop) {
  manager().Startplaying();
  enter("stopEmpty");
  // An earlier current stop is set up first, so the check at the end can tell "left as it was"
  // from "replaced" and from "cleared".
  ASSERT_EQ(manager().ZoneStoped.get(), &zone("stopEmpty"));
  enter("stopAlone");

  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  EXPECT_FALSE(animator().getBool("Run"));
  for (const auto& ant : kWalkers) EXPECT_TRUE(walking(ant)) << ant;
  EXPECT_EQ(manager().ZoneStoped.get(), &zone("stopEmpty")) << "the earlier stop stays current";
  for (const auto& enemy : kEnemies) EXPECT_EQ(tweensOn(enemy), 0) << enemy;
}

TEST_F(RunnerZone, StopWithAnEmptyEnemyListWaitsForAContinueCall) {
  haltAtEmptyStop();
  EXPECT_EQ(manager().ZoneStoped.get(), &zone("stopEmpty"));
  for (const auto& enemy : kEnemies) EXPECT_EQ(tweensOn(enemy), 0) << enemy;
  // Ten seconds is far beyond the two-second resume delay, so this shows that a stop whose list
  // was empty from the start does not release the character by itself.
  scene.runFor(10.0);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);

  zone("stopEmpty").continueruning();
  scene.runFor(2.0);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
}

// A stop entered while play is off does nothing and stays ready for a later entry.
struct OffCase {
  const char* name;
  // A plain function pointer; the lambdas below convert to it only because they capture nothing.
  void (*reach)(game::Gamemanager&);
};

class RunnerZoneStopOff : public RunnerZone, public ::testing::WithParamInterface<OffCase> {};

TEST_P(RunnerZoneStopOff, StopWhilePlayIsOffWaitsForALaterEntry) {
  GetParam().reach(manager());
  ASSERT_FALSE(manager().startplay);
  // Gives all three cases the same running speed, so that a halt would show as a change. It comes
  // before the snapshot, so this write is not counted as the zone's.
  follower().setFollowSpeed(20.0f);
  const std::size_t before = scene.recorder().events().size();
  enter("stopEnemies");
  scene.step();

  EXPECT_FALSE(zone("stopEnemies").used());
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_EQ(indexOf("follow.speed", "player", before), -1);
  EXPECT_EQ(indexOf("anim.bool", "player", before), -1);
  for (const auto& ant : kWalkers) EXPECT_EQ(indexOf("tween.start", ant, before), -1) << ant;
  EXPECT_FALSE(manager().ZoneStoped);
  for (const auto& enemy : kEnemies) EXPECT_EQ(tweensOn(enemy), 0) << enemy;

  // Play can be started again after a loss or a win, and the same zone then acts in full, since
  // the ignored entry did not use it up.
  manager().Startplaying();
  enter("stopEnemies");
  EXPECT_TRUE(zone("stopEnemies").used());
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  EXPECT_EQ(manager().ZoneStoped.get(), &zone("stopEnemies"));
  for (const auto& enemy : kEnemies) EXPECT_TRUE(chasing(enemy)) << enemy;
}

// The three ways for play to be off: never started, ended by a loss and ended by a win.
INSTANTIATE_TEST_SUITE_P(States, RunnerZoneStopOff,
                         ::testing::Values(OffCase{"BeforePlay", [](game::Gamemanager&) {}},
                                           OffCase{"AfterLoss",
                                                   [](game::Gamemanager& m) {
                                                     m.Startplaying();
                                                     m.GameLose();
                                                   }},
                                           OffCase{"AfterWin",
                                                   [](game::Gamemanager& m) {
                                                     m.Startplaying();
                                                     m.Gamewin();
                                                   }}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RunnerZone, RunZoneRunsAndFreezesTheInsects) {
  // Halting first puts everything the run zone touches in the opposite state: speed 0, "Run" off
  // and the walkers walking. Each check below therefore needs a real change.
  haltAtEmptyStop();
  for (const auto& ant : kWalkers) ASSERT_TRUE(walking(ant)) << ant;
  enter("runZone");
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_TRUE(animator().getBool("Run"));
  for (const auto& ant : kWalkers) EXPECT_TRUE(frozen(ant)) << ant;
}

// Unlike a stop, a run zone does not ask whether play is on, so this test leaves out
// Startplaying() on purpose.
TEST_F(RunnerZone, RunZoneActsWhetherOrNotPlayIsOn) {
  enter("runZone");
  EXPECT_TRUE(zone("runZone").used());
  // One write of 20 is expected although the speed is 20 already: the zone writes it without
  // comparing first.
  EXPECT_EQ(speedsWritten(), std::vector<float>{20.0f});
  EXPECT_TRUE(animator().getBool("Run"));
}

TEST_F(RunnerZone, FinishDoesNothing) {
  manager().Startplaying();
  // Lets a frame pass after the start of play before the count is taken, because the test compares
  // the total number of events, whatever their kind.
  scene.step();
  const std::size_t before = scene.recorder().events().size();
  enter("finish");
  enter("finish");
  EXPECT_EQ(scene.recorder().events().size(), before);
  // Two entries leave it unused, so for this kind being unused does not mean that nobody has
  // entered.
  EXPECT_FALSE(zone("finish").used());
  EXPECT_TRUE(manager().startplay);
}

// --- The resume check ---

TEST_F(RunnerZone, ResumeRunsTwoSecondsAfterTheContinueCall) {
  haltAtEmptyStop();
  zone("stopEmpty").continueruning();
  // No step lies between the call and this reading, so it is the exact time from which the two
  // seconds run.
  const double called = scene.world->time();

  // One frame early, at about 1.983 s, the character must still stand and the walkers must still
  // walk; the resume may not happen in parts.
  scene.runUntil(called + 2.0 - kFrame);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  for (const auto& ant : kWalkers) EXPECT_TRUE(walking(ant)) << ant;

  scene.runUntil(called + 2.0);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_TRUE(animator().getBool("Run"));
  for (const auto& ant : kWalkers) EXPECT_TRUE(frozen(ant)) << ant;
  // The stop stays used and current.
  EXPECT_TRUE(zone("stopEmpty").used());
  EXPECT_EQ(manager().ZoneStoped.get(), &zone("stopEmpty"));
}

TEST_F(RunnerZone, ResumeWaitsWhileEnemiesRemainInTheList) {
  manager().Startplaying();
  enter("stopEnemies");
  zone("stopEnemies").continueruning();
  // Three seconds is past the check at two seconds, so a speed of 0 means the check ran and
  // refused, not that it is still pending.
  scene.runFor(3.0);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  for (const auto& ant : kWalkers) EXPECT_TRUE(walking(ant)) << ant;

  // One enemy gone from the list: still one left.
  auto& list = zone("stopEnemies").Allenemy;
  // `list` is a reference to the zone's own vector, so this changes what the next check sees. It
  // removes enemyA and leaves enemyB.
  list.erase(list.begin());
  zone("stopEnemies").continueruning();
  scene.runFor(3.0);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);

  list.clear();
  // The refused checks above are not repeated by themselves; emptying the list needs a new call to
  // get the character running.
  zone("stopEnemies").continueruning();
  scene.runFor(2.0);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_TRUE(animator().getBool("Run"));
}

TEST_F(RunnerZone, EnemiesThatAreGoneNoLongerHoldTheStop) {
  manager().Startplaying();
  enter("stopEnemies");
  // Destroyed without leaving the list: an enemy that is gone cannot hold the stop.
  scene.object("enemyA").destroy();
  scene.object("enemyB").destroy();
  // The list was not touched, so the check has to look at whether each listed enemy still exists
  // and not only at the length of the list.
  zone("stopEnemies").continueruning();
  scene.runFor(3.0);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
}

TEST_F(RunnerZone, ResumeDoesNothingOncePlayIsOff) {
  haltAtEmptyStop();
  manager().GameLose();
  // Counted after the loss, so that a speed written by the loss itself is left out and only a
  // write by the resume check could change the number.
  const std::size_t speeds = speedsWritten().size();
  zone("stopEmpty").continueruning();
  scene.runFor(3.0);
  EXPECT_EQ(speedsWritten().size(), speeds);
  EXPECT_FALSE(animator().getBool("Run"));
  // A resume would have frozen the walkers; that they still walk shows the check did none of its
  // work.
  for (const auto& ant : kWalkers) EXPECT_TRUE(walking(ant)) << ant;
}

// Three zones eaten at once: the death is decided 2 s later and done 2 s after that.
void killSoon(SceneFixture& scene, const std::string& id) {
  auto& enemy = scene.component<game::Enemy>(id);
  // Three of the six flags are enough for the check to decide on death. Nothing has died when this
  // returns: callers must run the scene for about four seconds to see the enemy gone.
  enemy.Zoneeated = {true, true, true, false, false, false};
  enemy.checkifisdieinvok();
}

TEST_F(RunnerZone, AnEnemyKilledBeforeItsStopIsReachedDoesNotHoldTheStop) {
  manager().Startplaying();
  // Waiting at another stop, the character sees enemyA of the next stop die.
  enter("stopEmpty");
  killSoon(scene, "enemyA");
  // Its death asks the current stop to continue; that stop's own check is over by 6 s.
  scene.runFor(6.5);
  ASSERT_FALSE(scene.object("enemyA").activeInHierarchy());
  // The dead enemyA is still listed at the stop ahead, so that stop has to judge its entries by
  // their state when the character arrives.
  ASSERT_EQ(zone("stopEnemies").Allenemy.size(), 2u);  // it left no list but the current one's

  enter("stopEnemies");
  ASSERT_EQ(follower().getFollowSpeed(), 0.0f);
  killSoon(scene, "enemyB");
  // Counted from the kill, the death is decided at 2 s, done at 4 s, and the resume check runs at
  // 6 s. 5.9 s falls just short of that, and 0.2 s more gives 6.1 s.
  scene.runFor(5.9);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  // The usual 4 s after the death of the last living enemy, plus its 2 s death check.
  scene.runFor(0.2);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
}

TEST_F(RunnerZone, AStopWhoseEnemiesAllDiedEarlyLetsTheCharacterRunOnAfterTheUsualDelay) {
  manager().Startplaying();
  enter("stopEmpty");
  killSoon(scene, "enemyA");
  killSoon(scene, "enemyB");
  scene.runFor(6.5);
  enter("stopEnemies");
  ASSERT_EQ(follower().getFollowSpeed(), 0.0f);
  // This test makes no continue call: with every listed enemy already dead, entering is enough to
  // start the two-second delay. The character stands at 1.9 s and runs at 2.1 s.
  scene.runFor(1.9);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  scene.runFor(0.2);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
  EXPECT_TRUE(animator().getBool("Run"));
}

TEST_F(RunnerZone, AStopReachedWhileItsEnemyIsStillDyingResumesOnce) {
  manager().Startplaying();
  enter("stopEmpty");
  killSoon(scene, "enemyA");
  killSoon(scene, "enemyB");
  // Both deaths decided, neither done: the character arrives in between.
  scene.runFor(2.5);
  enter("stopEnemies");
  // The deaths are done 1.5 s after the entry and the check they ask for comes 2 s later, at 3.5
  // s; six seconds leaves room for both.
  scene.runFor(6.0);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
}

TEST_F(RunnerZone, EveryContinueCallRunsItsOwnCheck) {
  manager().Startplaying();
  enter("stopEnemies");
  auto& list = zone("stopEnemies").Allenemy;
  const double t0 = scene.world->time();
  zone("stopEnemies").continueruning();  // checks at t0 + 2, enemies left: nothing
  scene.runUntil(t0 + 0.5);
  zone("stopEnemies").continueruning();  // checks at t0 + 2.5
  // The first check, at t0 + 2, has now passed with enemies still listed and must have done
  // nothing.
  scene.runUntil(t0 + 2.2);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  // Emptied after the first check and before the second, at t0 + 2.5, so the resume can only come
  // from the second call. This shows that a later call neither cancels nor replaces an earlier
  // one.
  list.clear();
  scene.runUntil(t0 + 2.5);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);

  // Two more checks that both find the list empty: each one resumes, with the same result.
  follower().setFollowSpeed(0.0f);
  const std::size_t written = speedsWritten().size();
  zone("stopEnemies").continueruning();
  zone("stopEnemies").continueruning();
  scene.runFor(2.0);
  const auto speeds = speedsWritten();
  // Two calls at the same moment give two writes, so the checks are not merged. Resuming twice has
  // to stay harmless, with the walkers simply frozen again.
  ASSERT_EQ(speeds.size(), written + 2);
  EXPECT_EQ(speeds[written], 20.0f);
  EXPECT_EQ(speeds[written + 1], 20.0f);
  for (const auto& ant : kWalkers) EXPECT_TRUE(frozen(ant)) << ant;
}

TEST_F(RunnerZone, ResumeActsOnTheCharacterWhicheverZoneIsAsked) {
  // A zone that never acted still resumes the character when its own list is empty.
  haltAtEmptyStop();
  zone("finish").continueruning();
  scene.runFor(2.0);
  EXPECT_EQ(follower().getFollowSpeed(), 20.0f);
}

// --- Through the physics ---

TEST_F(RunnerZone, CharacterWalkingIntoAZoneTriggersIt) {
  // Places the character on the zone without calling the handler; the next step has to detect the
  // overlap and deliver the entry itself.
  scene.object("player").transform().setPosition(scene.object("jumpA").transform().position());
  scene.step();
  EXPECT_TRUE(zone("jumpA").used());
  EXPECT_EQ(follower().getFollowSpeed(), 30.0f);
  // Staying inside is no new entry.
  scene.step(10);
  // A repeated entry for each frame spent inside must not raise the speed further, to 40 and
  // beyond.
  EXPECT_EQ(follower().getFollowSpeed(), 30.0f);
  EXPECT_EQ(animator().triggerCount("Jump"), 1);
}

// --- Load checks ---

struct ZoneLoadCase {
  const char* name;
  // Pasted as text after the component's "type", so it must be a valid run of JSON members without
  // a trailing comma.
  const char* fields;   // the Gameevent's JSON, without its "type"
  const char* problem;  // part of the expected message; empty: the scene loads
};

class RunnerZoneLoad : public ::testing::TestWithParam<ZoneLoadCase> {};

TEST_P(RunnerZoneLoad, ChecksTheActionAndTheEnemyList) {
  // The parser can check a Gameevent or an Enemy only once the game's types are registered, and no
  // scene fixture does that here.
  game::registerGameTypes();
  const ZoneLoadCase& c = GetParam();
  // "prop" is a plain object; "enemy" is taken from the zones scene's enemies.
  nlohmann::json scene = nlohmann::json::parse(
      R"({"objects": [{"id": "prop"}], "templates": [{"id": "skeleton"}, {"id": "debris"}]})");
  {
    std::ifstream in(testing_support::scenePath("runner_zones.json"));
    const nlohmann::json zones = nlohmann::json::parse(in);
    for (const auto& o : zones["objects"]) {
      // Copies the real entry, so this enemy stays valid when the scene file changes. It is the
      // only object with an Enemy that the cases can list.
      if (o["id"] == "enemyA") scene["objects"].push_back(o);
    }
  }
  // Parsed on its own first, so a typing mistake in a case throws here instead of looking like a
  // load check that worked.
  scene["objects"].push_back(nlohmann::json::parse(
      std::string(R"({"id": "zone", "components": [{"type": "Gameevent", )") + c.fields + "}]}"));
  const std::string text = scene.dump();
  if (std::string(c.problem).empty()) {
    EXPECT_NO_THROW(platform::parseScene(text, "zones.json"));
    return;
  }
  try {
    platform::parseScene(text, "zones.json");
    ADD_FAILURE() << "the scene loaded";
  } catch (const platform::SceneError& e) {
    // Exactly one problem: each failing case must break a single rule, and the parser must not
    // report further errors that follow from it.
    ASSERT_EQ(e.problems().size(), 1u) << e.what();
    const std::string& message = e.problems()[0];
    EXPECT_NE(message.find("\"zone\""), std::string::npos) << message;
    EXPECT_NE(message.find("Gameevent"), std::string::npos) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
  }
}

// Actions load by name or by number, and 5 is the first number past "Finish" (4). In the
// ListedObjectIsNoEnemy case the index counts from zero: enemyA at [0] is accepted and "prop" at
// [1] is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerZoneLoad,
    ::testing::Values(
        ZoneLoadCase{"ActionByName", R"("Action": "Outjump", "Allenemy": [], "Haveenemy": false)",
                     ""},
        ZoneLoadCase{"ActionByNumber", R"("Action": 3, "Allenemy": [], "Haveenemy": false)", ""},
        ZoneLoadCase{"StopWithEnemy",
                     R"("Action": "stop", "Allenemy": ["enemyA"], "Haveenemy": true)", ""},
        ZoneLoadCase{"ActionCaseMatters", R"("Action": "Stop", "Allenemy": [], "Haveenemy": true)",
                     "\"stop\" (2)"},
        ZoneLoadCase{"ActionOutOfRange", R"("Action": 5, "Allenemy": [], "Haveenemy": false)",
                     "\"Finish\" (4)"},
        ZoneLoadCase{"ListedObjectIsNoEnemy",
                     R"("Action": "stop", "Allenemy": ["enemyA", "prop"], "Haveenemy": true)",
                     "Allenemy\"[1]: refers to \"prop\", which has no Enemy"},
        ZoneLoadCase{"MissingHaveenemy", R"("Action": "stop", "Allenemy": [])", "Haveenemy"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
