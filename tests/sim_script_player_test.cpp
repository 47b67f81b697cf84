// Playing a script into a world: when each action lands, one finger lift a frame, and presses by
// control name (at the control's centre on the real screen, or a warning when none is active).
#include <gtest/gtest.h>

#include <string>

#include "app/shared/input_script.h"
#include "app/shared/script_player.h"
#include "flow/game_types.h"
#include "scene_fixture.h"

using testing_support::SceneFixture;

namespace {

shared::InputScript script(const std::string& text, platform::Vec2 screen = {1080.0f, 1920.0f}) {
  auto parsed = shared::parseInputScript(text, "play.txt", screen);
  EXPECT_TRUE(parsed.errors.empty());
  return parsed.script;
}

// Runs the script through the tiny scene for `frames` frames.
void play(SceneFixture& f, const shared::InputScript& s, int frames) {
  shared::ScriptPlayer player(s, *f.world);
  for (int i = 0; i < frames; ++i) {
    player.beforeStep();
    f.world->step();
  }
}

TEST(SimScriptPlayer, APressLandsInTheFirstFrameThatReachesItsTime) {
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  // 0.5 s is frame 30 exactly at 60 frames a second; 0.51 s is reached by frame 31.
  play(f, script("0.5 press play\n0.51 press win\n"), 40);
  const auto play = f.recorder().named("control.press", "play_button");
  const auto win = f.recorder().named("control.press", "win_button");
  ASSERT_EQ(play.size(), 1u);
  ASSERT_EQ(win.size(), 1u);
  EXPECT_EQ(play[0].frame, 30u);
  EXPECT_EQ(win[0].frame, 31u);
}

TEST(SimScriptPlayer, ActionsDueTogetherGoInSuccessiveFramesInScriptOrder) {
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  play(f, script("1 press play\n1 press win\n1 press next\n"), 70);
  const auto presses = f.recorder().named("control.press");
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0].object, "play_button");
  EXPECT_EQ(presses[1].object, "win_button");
  EXPECT_EQ(presses[2].object, "next_button");
  EXPECT_EQ(presses[0].frame, 60u);
  EXPECT_EQ(presses[1].frame, 61u);
  EXPECT_EQ(presses[2].frame, 62u);
}

TEST(SimScriptPlayer, APressFindsTheControlOnAScreenOfAnotherSize) {
  platform::WorldOptions options;
  options.screenSize = {540.0f, 960.0f};
  SceneFixture f(options);
  f.loadFile("sim_tiny.json");
  play(f, script("0.5 press lose\n", options.screenSize), 40);
  EXPECT_EQ(f.recorder().count("control.press", "lose_button"), 1u);
  // The lose control's centre at half size: (980, 100) / 2.
  EXPECT_EQ(f.world->input().position(), platform::Vec2(490.0f, 50.0f));
}

TEST(SimScriptPlayer, APressWithNoActiveControlOfThatNameWarnsAndTheScriptGoesOn) {
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  // "next" sits on the win view, hidden until a win.
  play(f, script("# comment\n0.5 press next\n1 press play\n"), 70);
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0],
            "play.txt:2: no active control named \"next\" at 0.50 s; the press is skipped");
  EXPECT_EQ(f.recorder().count("warning"), 1u);
  EXPECT_EQ(f.recorder().count("control.press", "next_button"), 0u);
  EXPECT_EQ(f.recorder().count("control.press", "play_button"), 1u);
}

TEST(SimScriptPlayer, ATapIsAFingerLiftAtItsPixel) {
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  play(f, script("1 tap 100 150\n"), 60);
  EXPECT_EQ(f.world->input().position(), platform::Vec2(100.0f, 150.0f));
  // (100, 150) is on the win control in the top left corner.
  EXPECT_EQ(f.recorder().count("control.press", "win_button"), 1u);
}

TEST(SimScriptPlayer, ACallRunsTheMethodByNameWithNoFingerLift) {
  game::registerGameTypes();
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  // After the play control, any finger lift would throw an insect; the call must not.
  play(f, script("1 press play\n2 call levels LevelManager.Loadlevel false\n"), 150);
  const auto calls = f.recorder().named("call", "levels");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].data["call"], "LevelManager.Loadlevel");
  // Made just before frame 120 (2 s) steps: the world's clock still stands at frame 119.
  EXPECT_EQ(calls[0].frame, 119u);
  EXPECT_EQ(f.recorder().count("spawn"), 0u);
  EXPECT_EQ(f.recorder().count("control.press"), 1u);
  // A won level: the next one is stored and the scene reloads.
  bool levelStored = false;
  for (const auto& e : f.recorder().named("stored.write")) {
    levelStored = levelStored || (e.data["key"] == "Level" && e.data["value"] == 1);
  }
  EXPECT_TRUE(levelStored);
  EXPECT_EQ(f.recorder().count("scene.reload"), 1u);
}

TEST(SimScriptPlayer, ACallOnAnObjectThatIsNotThereWarnsAndTheScriptGoesOn) {
  game::registerGameTypes();
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  play(f, script("0.5 call nobody Gamemanager.Gamewin\n1 press play\n"), 70);
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0],
            "play.txt:1: no object \"nobody\" with a Gamemanager at 0.50 s; the call is skipped");
  for (const auto& e : f.recorder().named("call")) EXPECT_NE(e.data["call"], "Gamemanager.Gamewin");
  EXPECT_EQ(f.recorder().count("control.press", "play_button"), 1u);
}

TEST(SimScriptPlayer, FinishedOnceEveryActionIsDelivered) {
  SceneFixture f;
  f.loadFile("sim_tiny.json");
  const shared::InputScript s = script("0.1 tap 1 1\n0.1 tap 2 2\n");
  shared::ScriptPlayer player(s, *f.world);
  int frames = 0;
  while (!player.finished() && frames < 100) {
    player.beforeStep();
    f.world->step();
    ++frames;
  }
  // 0.1 s is reached by frame 6; the second tap goes one frame later.
  EXPECT_EQ(frames, 7);
}

}  // namespace
