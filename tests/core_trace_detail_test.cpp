// Detail events, recorded only when asked for: motion samples of objects that moved, collider
// enables, delayed calls by name when scheduled and when run, and the game's state when it
// changes; the simulator's --trace-events adds them to a trace and changes nothing else in it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sim/options.h"
#include "flow/gamemanager.h"
#include "platform/collider.h"
#include "scene_fixture.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;
using testing_support::SceneFixture;

namespace {

// Each kind of detail event has its own object: mover for motion, gate for the collider, shrinker
// for the delayed call, gm for the state. Nothing moves still, so a motion event naming it would
// be wrong.
constexpr const char* kScene = R"({"objects": [
  {"id": "still"},
  {"id": "mover"},
  {"id": "gate", "components": [{"type": "Collider", "shape": "box", "size": [1, 1, 1],
                                 "isTrigger": true}]},
  {"id": "shrinker", "components": [{"type": "Scaledown", "Timescaledown": 1}]},
  {"id": "gm", "components": [{"type": "Gamemanager", "Forvideo": true, "Onboarding": "still"}]}]})";

class CoreTraceDetail : public ::testing::Test {
 protected:
  // The load comes before a test can switch detail on, so what the components do while loading
  // leaves no detail events.
  void SetUp() override { scene.loadText(kScene); }
  // What happens in every test: a move, a collider switched off and on, a delayed call, play on
  // and then off twice.
  void act() {
    // The tween fills only the first half of the one-second run below; the second half shows
    // whether a standing object is still sampled.
    scene.world->tweens().moveTo(scene.object("mover"), {0, 0, 6}, 0.5, platform::Ease::Linear);
    auto& gate = scene.component<platform::Collider>("gate");
    gate.setEnabled(false);
    gate.setEnabled(false);  // no change: no event
    gate.setEnabled(true);
    platform::Component& shrinker = *scene.object("shrinker").components().front();
    // The method is looked up by its registered name, so the spelling here, double n included,
    // must match the registration. The delay is 15 frames at 60 per second.
    scene.world->scheduler().invoke(shrinker, *shrinker.typeInfo().findMethod("scaledownn"), 0.25);
    auto& gm = scene.component<game::Gamemanager>("gm");
    gm.Startplaying();
    // Long enough for both pending calls: the one above after 0.25 s and the one the start hook
    // set for 1 s after the load.
    scene.runFor(1.0);
    gm.GameLose();
    gm.GameLose();  // already off: no event
    scene.step();
  }
  SceneFixture scene;
};

TEST_F(CoreTraceDetail, NoneIsRecordedUnlessAskedFor) {
  act();
  for (const char* name : {"motion", "collider.enabled", "invoke", "invoke.run", "state"}) {
    EXPECT_EQ(scene.recorder().count(name), 0u) << name;
  }
  // Without this check the zero counts above would also pass with a recorder that took down
  // nothing at all.
  EXPECT_GT(scene.recorder().count("tween.start"), 0u) << "the usual events are recorded";
}

TEST_F(CoreTraceDetail, EachKindIsRecordedWhenAskedFor) {
  platform::Recorder& r = scene.recorder();
  // Detail has to be on before act(), because an event is recorded or skipped at the moment it
  // happens.
  r.setDetail(platform::Detail::Collider, true);
  r.setDetail(platform::Detail::Invoke, true);
  r.setDetail(platform::Detail::State, true);
  // Motion is asked for through the world because it needs an interval: 6 frames, or 0.1 s.
  scene.world->sampleMotion(6);
  act();

  const auto colliders = r.named("collider.enabled", "gate");
  ASSERT_EQ(colliders.size(), 2u);
  EXPECT_EQ(colliders[0].data["enabled"], false);
  EXPECT_EQ(colliders[1].data["enabled"], true);
  EXPECT_EQ(colliders[0].data["type"], "Collider");

  const auto scheduled = r.named("invoke", "shrinker");
  const auto ran = r.named("invoke.run", "shrinker");
  ASSERT_EQ(scheduled.size(), 1u);
  // Its own start hook scheduled another for 1 s after the load, before detail was asked for.
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(scheduled[0].data["method"], "Scaledown.scaledownn");
  EXPECT_DOUBLE_EQ(scheduled[0].data["after"].get<double>(), 0.25);
  EXPECT_EQ(ran[0].data["method"], "Scaledown.scaledownn");
  // ran[0] is the 0.25 s call, since the start hook's call falls due later. Calls run on whole
  // frames, hence a tolerance of one frame.
  EXPECT_NEAR(ran[0].time - scheduled[0].time, 0.25, 1.0 / 60.0);

  const auto state = r.named("state", "gm");
  ASSERT_EQ(state.size(), 2u) << "startplay on, then off once";
  EXPECT_EQ(state[0].data["field"], "startplay");
  EXPECT_EQ(state[0].data["value"], true);
  EXPECT_EQ(state[1].data["value"], false);

  // Every 6th frame, only what moved since the last sample: the mover while its tween runs.
  const auto motion = r.named("motion");
  ASSERT_FALSE(motion.empty());
  for (const auto& e : motion) {
    EXPECT_EQ(e.frame % 6, 0u);
    EXPECT_NE(e.object, "still");
  }
  const auto mover = r.named("motion", "mover");
  // The tween covers 30 frames, so a sample at each sixth gives about five; asking for four leaves
  // room at the edges.
  ASSERT_GE(mover.size(), 4u);
  // The last movement may be noticed up to one interval after the tween ends, so the limit is 0.5
  // + 0.1 = 0.6 s, plus a hair for rounding.
  EXPECT_LT(mover.back().time, 0.5 + 6.0 / 60.0 + 1e-9) << "no samples once it stands still";
  const auto& last = mover.back().data["position"];
  EXPECT_NEAR(last[2].get<double>(), 6.0, 1e-4);
}

TEST(CoreTraceDetailOptions, KindsAreParsedAndMisuseIsRefused) {
  auto parse = [](std::vector<std::string> args) { return sim::parseOptions(args); };
  // The kinds come in another order than in the error message, so their order must not matter.
  const auto all = parse(
      {"--trace", "t", "--trace-events", "state,motion,invoke,collider", "--motion-every", "3"});
  ASSERT_TRUE(all.options) << all.error;
  EXPECT_TRUE(all.options->traceMotion && all.options->traceCollider && all.options->traceInvoke &&
              all.options->traceState);
  EXPECT_EQ(all.options->motionEvery, 3);
  const auto none = parse({"--trace", "t"});
  ASSERT_TRUE(none.options);
  EXPECT_FALSE(none.options->traceMotion || none.options->traceCollider ||
               none.options->traceInvoke || none.options->traceState);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each entry breaks one rule: no --trace, an unknown kind, a trailing comma that yields an empty
  // kind, an interval without motion, an interval below 1. Messages are compared whole, so a
  // change of wording has to be made here too.
  const Case refused[] = {
      {{"--trace-events", "state"}, "--trace-events adds events to a trace: give --trace FILE too"},
      {{"--trace", "t", "--trace-events", "state,moves"},
       "--trace-events: expected a comma-separated list of motion, collider, invoke, state, got "
       "\"moves\" in \"state,moves\""},
      {{"--trace", "t", "--trace-events", "state,"},
       "--trace-events: expected a comma-separated list of motion, collider, invoke, state, got "
       "\"\" in \"state,\""},
      {{"--trace", "t", "--motion-every", "5"},
       "--motion-every sets how often motion is sampled: give --trace-events motion too"},
      {{"--trace", "t", "--trace-events", "motion", "--motion-every", "0"},
       "--motion-every: expected a whole number of frames from 1 to 100000, got \"0\""},
  };
  for (const auto& c : refused) {
    const auto parsed = parse(c.args);
    EXPECT_FALSE(parsed.options) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
  EXPECT_NE(sim::usageText().find("--trace-events"), std::string::npos);
  EXPECT_NE(sim::usageText().find("--motion-every"), std::string::npos);
}

// The binary on a level of the shipped scene: the detailed trace is the default one with the
// detail events added, and the default one has none of them.
class CoreTraceDetailBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("trace-detail-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs the simulator from inside dir, so relative trace names land there. args reaches the shell
  // as it stands, so callers quote their own paths. Error output goes to err.txt, which the next
  // run overwrites. The result is the exit code, or -1 if the process did not exit normally.
  int run(const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && '" + SIM_BINARY + "' " + args +
                                " >/dev/null 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir;
};

// Four kinds give five event names, since invoke covers both the scheduling and the run. A detail
// event missing from this list would land in rest below and fail the comparison with the plain
// trace.
bool isDetail(const std::string& event) {
  return event == "motion" || event == "collider.enabled" || event == "invoke" ||
         event == "invoke.run" || event == "state";
}

TEST_F(CoreTraceDetailBinary, DetailIsAddedToTheDefaultTraceAndChangesNothingElse) {
  const std::string play =
      "--input '" + std::string(TEST_SCENES_DIR) + "/../scripts/level1_win.txt' --seconds 20";
  ASSERT_EQ(run(play + " --trace plain.jsonl"), 0);
  ASSERT_EQ(run(play + " --trace detail.jsonl --trace-events motion,collider,invoke,state"), 0);
  const auto plain = testing_support::lines(testing_support::readFile(dir / "plain.jsonl"));
  const auto detail = testing_support::lines(testing_support::readFile(dir / "detail.jsonl"));
  ASSERT_FALSE(plain.empty());
  std::vector<std::string> rest;
  std::vector<std::string> seen;
  for (const auto& line : detail) {
    const std::string event = nlohmann::json::parse(line)["event"];
    if (isDetail(event)) {
      if (std::find(seen.begin(), seen.end(), event) == seen.end()) seen.push_back(event);
    } else {
      rest.push_back(line);
    }
  }
  // The raw lines are compared in order, so a shifted time or a swapped pair fails just as a lost
  // event does.
  EXPECT_EQ(rest, plain);
  for (const char* kind : {"motion", "collider.enabled", "invoke", "invoke.run", "state"}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), kind), seen.end()) << kind;
  }
  for (const auto& line : plain) {
    EXPECT_FALSE(isDetail(nlohmann::json::parse(line)["event"])) << line;
  }
}

TEST_F(CoreTraceDetailBinary, ADamagedSettingsFileIsWarnedOfInTheTrace) {
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the simulator starts.
  std::ofstream(dir / "settings.json") << "{not json";
  ASSERT_EQ(run("--settings settings.json --seconds 1 --trace t.jsonl"), 0);
  const auto trace = testing_support::lines(testing_support::readFile(dir / "t.jsonl"));
  ASSERT_FALSE(trace.empty());
  // Said when the game first reads the counters, as the scene loads.
  nlohmann::json first;
  // If there is no warning, first ends up holding the last event and the assertion below fails.
  for (const auto& line : trace) {
    first = nlohmann::json::parse(line);
    if (first["event"] == "warning") break;
  }
  ASSERT_EQ(first["event"], "warning");
  EXPECT_EQ(first["frame"], 0);
  EXPECT_NE(first["message"].get<std::string>().find("settings file settings.json"),
            std::string::npos)
      << first.dump();
  EXPECT_NE(testing_support::readFile(dir / "err.txt").find("settings file settings.json"),
            std::string::npos)
      << "still printed, as before";
}

}  // namespace
