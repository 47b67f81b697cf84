// The game state controller on a small level scene: starting play, losing and winning, each
// step in its order and each operation repeatable in full.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "flow/gamemanager.h"
#include "flow/uimanager.h"
#include "platform/animator.h"
#include "platform/spline.h"
#include "platform/views.h"
#include "runner/dopathmmanager.h"
#include "runner/player.h"
#include "scene_fixture.h"

using game::Dopathmmanager;
using game::Gamemanager;
using platform::Animator;
using platform::SplineFollower;
using testing_support::SceneFixture;

namespace {

// Ids of the two walkers in the scene. The trails expected below spell out the same order,
// ant_left first, for stopping them as well as for setting them off.
const std::vector<std::string> kWalkers{"ant_left", "ant_right"};

// The recorded events of these kinds, as "name object" lines in the order they happened.
std::vector<std::string> trail(const platform::Recorder& recorder,
                               const std::set<std::string>& kinds) {
  std::vector<std::string> out;
  // Filtering keeps the recorder's order, so comparing two trails checks the sequence of the steps
  // and not just that they took place.
  for (const auto& e : recorder.events()) {
    if (!kinds.contains(e.name)) continue;
    std::string line = e.name + " " + e.object;
    // Each field is added only if the event carries it, so one format serves all kinds: a switched
    // animation reads "anim.bool enemy0 Run=false", a speed change "follow.speed player 0.0".
    if (e.data.contains("name")) line += " " + e.data["name"].get<std::string>();
    if (e.data.contains("value")) line += e.data["value"].get<bool>() ? "=true" : "=false";
    if (e.data.contains("speed")) line += " " + e.data["speed"].dump();
    out.push_back(line);
  }
  return out;
}

// Nothing is loaded on construction, so a test can still choose what is stored. Each test calls
// load() first; the accessors below look their components up by object id in the loaded scene.
class FlowGamemanager : public ::testing::Test {
 protected:
  void load(int storedLevel = 0) {
    // The counter has to be stored before the scene loads, because loading is when it is read to
    // pick the level and write the label. Zero leaves the store empty, which is how a first run
    // looks.
    if (storedLevel != 0) f.store->write({{"Level", storedLevel}});
    f.loadFile("flow_three_levels.json");
    f.step();
  }
  Gamemanager& manager() { return f.component<Gamemanager>("game"); }
  Dopathmmanager& walker(const std::string& id) { return f.component<Dopathmmanager>(id); }
  Animator& animator(const std::string& id) { return f.component<Animator>(id); }
  SplineFollower& follower() { return f.component<SplineFollower>("player"); }

  // The character running with its walkers on the move and the played level's enemy chasing.
  void runningWithChasingEnemy() {
    for (const auto& id : kWalkers) walker(id).antwalk();
    follower().setFollowSpeed(20.0f);
    animator("player").setBool("Run", true);
    animator("enemy0").setBool("Run", true);
    // The chase takes three seconds, so a test that runs the world for longer than that can tell
    // from the arrival count whether the tween was killed or ran to its end.
    f.world->tweens().moveTo(f.object("enemy0"), {0.0f, 0.0f, 0.0f}, 3.0, platform::Ease::Linear,
                             [this] { ++enemyArrivals; });
  }

  SceneFixture f;
  int enemyArrivals = 0;
};

// The pointer is static and shared by all tests in the process. Comparing it with this scene's
// component shows that loading has published the current manager and not left an earlier one in
// place.
TEST_F(FlowGamemanager, CreationPublishesTheOneInstanceAndPlayIsOff) {
  load();
  EXPECT_EQ(Gamemanager::Gamemanagerscript.get(), &manager());
  EXPECT_FALSE(manager().startplay);
  EXPECT_FALSE(manager().ZoneStoped);
}

TEST_F(FlowGamemanager, StartplayingFreezesWalkersActivatesTheStartObjectAndStartsPlay) {
  load();
  // The walkers are set moving first, so that the zero tween counts below come from the freeze and
  // not from walkers that had nothing to stop.
  for (const auto& id : kWalkers) walker(id).antwalk();
  // Checked before the call, since a start object that was already active would make the later
  // check pass without Startplaying doing anything.
  ASSERT_FALSE(f.object("start0").activeInHierarchy());

  manager().Startplaying();

  for (const auto& id : kWalkers) {
    EXPECT_TRUE(walker(id).frozen()) << id;
    EXPECT_EQ(f.world->tweens().countFor(f.object(id)), 0) << id;
  }
  EXPECT_TRUE(f.object("start0").activeInHierarchy());
  EXPECT_TRUE(manager().startplay);
  // No speed and no animation: the level's start object starts the run.
  EXPECT_EQ(f.recorder().count("follow.speed"), 0u);
  EXPECT_EQ(f.recorder().count("anim.bool", "player"), 0u);
}

TEST_F(FlowGamemanager, StartplayingFreezesWalkersBeforeActivatingTheStartObject) {
  load();
  // Drops what was recorded while loading, so the trail holds nothing but the steps of
  // Startplaying.
  f.recorder().clear();
  manager().Startplaying();
  const auto steps = trail(f.recorder(), {"tween.kill", "object.active"});
  // The walkers are stopped before anything is switched on. The pointer comes last, and it is in
  // the list because the empty store means the first level outside video mode.
  const std::vector<std::string> expected{"tween.kill ant_left", "tween.kill ant_right",
                                          "object.active start0", "object.active onboarding"};
  EXPECT_EQ(steps, expected);
}

// One start of play: the stored level count, the video switch, and whether the onboarding pointer
// should be active afterwards.
struct OnboardingCase {
  int storedLevel;
  bool forVideo;
  bool shown;
};

class FlowGamemanagerOnboarding : public FlowGamemanager,
                                  public ::testing::WithParamInterface<OnboardingCase> {};

TEST_P(FlowGamemanagerOnboarding, PointerOnlyOnTheFirstLevelOutsideVideoMode) {
  const OnboardingCase c = GetParam();
  load(c.storedLevel);
  // Set after the scene has loaded, so Startplaying has to read the switch when it is called; a
  // value remembered from loading would fail the second case.
  manager().Forvideo = c.forVideo;
  manager().Startplaying();
  EXPECT_EQ(f.object("onboarding").activeSelf(), c.shown);
  // A second start acts in full again: still playing, the pointer as before.
  manager().Startplaying();
  EXPECT_TRUE(manager().startplay);
  EXPECT_TRUE(f.object("start0").activeInHierarchy());
  EXPECT_EQ(f.object("onboarding").activeSelf(), c.shown);
}

// The first row alone meets both conditions. The second fails on video mode, the third on the
// stored level, and the last on both.
INSTANTIATE_TEST_SUITE_P(Flow, FlowGamemanagerOnboarding,
                         ::testing::Values(OnboardingCase{0, false, true},
                                           OnboardingCase{0, true, false},
                                           OnboardingCase{1, false, false},
                                           OnboardingCase{7, true, false}));

// Startplaying does its whole work even while play is already on. An early return for a running
// game would leave the pointer hidden here.
TEST_F(FlowGamemanager, StartplayingAgainReactivatesAPointerThatWasHidden) {
  load();
  manager().Startplaying();
  f.object("onboarding").setActive(false);  // a dying enemy hides it
  manager().Startplaying();
  EXPECT_TRUE(f.object("onboarding").activeSelf());
}

TEST_F(FlowGamemanager, GameLoseShowsTheLoseViewAnimatedAndStopsPlay) {
  load();
  manager().Startplaying();
  manager().GameLose();

  auto& lose = f.component<platform::View>("loseview");
  EXPECT_TRUE(lose.shown());
  EXPECT_TRUE(lose.animatedShow());
  // Counting the view.show events as well as asking the view itself shows that no second view was
  // opened with the loss.
  const auto shows = f.recorder().named("view.show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].object, "loseview");
  EXPECT_FALSE(manager().startplay);
}

TEST_F(FlowGamemanager, GameLoseHaltsTheActiveEnemiesAndTheCharacterInOrder) {
  load();
  manager().Startplaying();
  runningWithChasingEnemy();
  // Setting up the chase switches animations and sets a speed, and those events would otherwise
  // stand at the front of the trail.
  f.recorder().clear();

  manager().GameLose();

  const auto steps = trail(f.recorder(), {"view.show", "tween.kill", "anim.bool", "follow.speed"});
  // The view comes first, then the enemy's movement and animation, then the character's speed and
  // animation. Enemies of the levels that are not played do not appear.
  const std::vector<std::string> expected{
      "view.show loseview",      "tween.kill enemy0",          "anim.bool enemy0 Run=false",
      "follow.speed player 0.0", "anim.bool player Run=false",
  };
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(follower().getFollowSpeed(), 0.0f);
  EXPECT_FALSE(animator("player").getBool("Run"));
  EXPECT_FALSE(animator("enemy0").getBool("Run"));

  // The killed chase never completes.
  f.runFor(4.0);
  EXPECT_EQ(enemyArrivals, 0);
  EXPECT_EQ(f.world->tweens().countFor(f.object("enemy0")), 0);
}

// GameLose has to settle which enemies are active before it shows the view, although view.show is
// the first step recorded. Gathering them afterwards would also catch lose_figure, which the view
// itself activates.
TEST_F(FlowGamemanager, GameLoseLeavesInactiveEnemiesAlone) {
  load();
  // An enemy of a level that is not played, and a figure inside the lose view: neither is
  // active when the level is lost, the figure only becomes active as the view shows.
  for (const std::string id : {"enemy1", "lose_figure"}) {
    // Both get a running animation and a live tween, so a halt that reached them by mistake would
    // change something the checks can see.
    animator(id).setBool("Run", true);
    f.world->tweens().moveTo(f.object(id), {1.0f, 0.0f, 0.0f}, 3.0, platform::Ease::Linear);
  }
  manager().GameLose();
  // Makes sure the figure really did become active with the view; otherwise leaving it alone would
  // prove nothing about when the enemies are gathered.
  ASSERT_TRUE(f.object("lose_figure").activeInHierarchy());
  for (const std::string id : {"enemy1", "lose_figure"}) {
    EXPECT_TRUE(animator(id).getBool("Run")) << id;
    EXPECT_EQ(f.world->tweens().countFor(f.object(id)), 1) << id;
    EXPECT_EQ(f.recorder().count("tween.kill", id), 0u) << id;
  }
}

// One walker is moving and the other frozen, so the test notices a loss that freezes walkers as
// well as one that releases them.
TEST_F(FlowGamemanager, GameLoseLeavesTheWalkersAsTheyWere) {
  load();
  walker("ant_left").antwalk();
  walker("ant_right").Killmove();
  manager().GameLose();
  EXPECT_FALSE(walker("ant_left").frozen());
  EXPECT_EQ(f.world->tweens().countFor(f.object("ant_left")), 1);
  EXPECT_TRUE(walker("ant_right").frozen());
}

// Each pass builds its own fixture, because a figure activated by the first pass's lose view would
// otherwise still be active in the second.
TEST(FlowGamemanagerRepeat, ALossAfterAResultRepeatsEveryStep) {
  const std::set<std::string> kinds{"view.show", "tween.kill", "anim.bool", "follow.speed"};
  for (const bool wonFirst : {false, true}) {
    SCOPED_TRACE(wonFirst ? "lost after a win" : "lost twice");
    SceneFixture g;
    g.loadFile("flow_three_levels.json");
    g.step();
    auto& m = g.component<Gamemanager>("game");
    m.Startplaying();
    if (wonFirst) {
      m.Gamewin();
    } else {
      m.GameLose();
    }
    // The first result may already have switched this off. Turning it on again gives the second
    // loss something to halt, and the clear below leaves that loss alone in the trail.
    g.component<Animator>("enemy0").setBool("Run", true);
    g.recorder().clear();

    m.GameLose();

    std::vector<std::string> expected{"view.show loseview", "tween.kill enemy0",
                                      "anim.bool enemy0 Run=false"};
    if (!wonFirst) {
      // The figure in the lose view has been active since the first loss: it is halted too.
      expected.insert(expected.end(),
                      {"tween.kill lose_figure", "anim.bool lose_figure Run=false"});
    }
    // The character is halted after all the enemies in both passes, so its two steps are added
    // after the figure's optional ones.
    expected.insert(expected.end(), {"follow.speed player 0.0", "anim.bool player Run=false"});
    EXPECT_EQ(trail(g.recorder(), kinds), expected);
    EXPECT_FALSE(m.startplay);
    EXPECT_FALSE(g.component<Animator>("enemy0").getBool("Run"));
  }
}

TEST_F(FlowGamemanager, GamewinHaltsTheCharacterSetsWalkersWalkingAndStopsPlay) {
  load();
  manager().Startplaying();
  follower().setFollowSpeed(20.0f);
  animator("player").setBool("Run", true);
  animator("enemy0").setBool("Run", true);
  f.recorder().clear();

  manager().Gamewin();

  const auto steps = trail(f.recorder(), {"follow.speed", "anim.bool", "tween.start"});
  // The character stands still before the walkers set off. The enemy is missing from the trail
  // even though its animation is running.
  const std::vector<std::string> expected{"follow.speed player 0.0", "anim.bool player Run=false",
                                          "tween.start ant_left", "tween.start ant_right"};
  EXPECT_EQ(steps, expected);
  for (const auto& id : kWalkers) {
    // Startplaying froze both walkers, so a win has to release them as well as start a tween. The
    // count of one shows that no second tween was put on top.
    EXPECT_FALSE(walker(id).frozen()) << id;
    EXPECT_EQ(f.world->tweens().countFor(f.object(id)), 1) << id;
  }
  EXPECT_FALSE(manager().startplay);
  // Gamewin opens no view of its own, unlike GameLose; showing the win view is left to the scene.
  EXPECT_EQ(f.recorder().count("view.show"), 0u);
  EXPECT_FALSE(f.component<platform::View>("winview").shown());
  // The enemies are left as they are.
  EXPECT_TRUE(animator("enemy0").getBool("Run"));
}

// The scene refers to these operations by their names as text, so renaming a method also means
// changing the name it is called by. A true result says the name was found.
TEST_F(FlowGamemanager, TheSceneCallsTheOperationsByName) {
  load();
  EXPECT_TRUE(f.world->callByName(manager(), "Startplaying"));
  EXPECT_TRUE(manager().startplay);
  EXPECT_TRUE(f.world->callByName(manager(), "GameLose"));
  EXPECT_FALSE(manager().startplay);
  EXPECT_TRUE(f.component<platform::View>("loseview").shown());
  EXPECT_TRUE(f.world->callByName(manager(), "Startplaying"));
  EXPECT_TRUE(f.world->callByName(manager(), "Gamewin"));
  EXPECT_FALSE(manager().startplay);
  EXPECT_FALSE(walker("ant_left").frozen());
}

}  // namespace
