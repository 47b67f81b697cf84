// The front ends' feedback: which sounds and effects each recorded event starts, on made-up
// events and on whole scripted runs of the shipped scene, where the list started must follow
// from the recorded trace; and the hit-stop, shake cap, loss causes and their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/presentation/presentation.h"
#include "app/shared/input_script.h"
#include "app/shared/script_player.h"
#include "flow/game_types.h"
#include "platform/world.h"

namespace {

using Started = std::vector<std::pair<std::string, std::uint64_t>>;

platform::Event event(std::uint64_t frame, std::string name, std::string object,
                      nlohmann::json data = nlohmann::json::object()) {
  return {static_cast<double>(frame) / 60.0, frame, std::move(name), std::move(object),
          std::move(data)};
}

struct Listener {
  presentation::Presentation presentation{42};
  Started started;
  Listener() {
    presentation.setStartedLog(
        [this](std::string_view name, std::uint64_t frame) { started.emplace_back(name, frame); });
  }
  Started take() { return std::exchange(started, {}); }
};

struct PlayedSound {
  presentation::Sound sound;
  float pitch;
};

struct SoundList final : presentation::SoundOutput {
  std::vector<PlayedSound> played;
  std::vector<bool> musicCalls;
  void play(presentation::Sound s, float pitch) override { played.push_back({s, pitch}); }
  void music(bool on) override { musicCalls.push_back(on); }
};

TEST(FeedbackTable, EventsWithoutSceneRolesStartTheirEffects) {
  const nlohmann::json at = {{"position", {1.0, 2.0, 3.0}}};
  struct Case {
    const char* what;
    std::vector<platform::Event> events;
    Started expected;
  };
  const std::vector<Case> cases = {
      {"a throw whooshes",
       {event(5, "haptic", "", {{"kind", 7}, {"name", "rigid"}})},
       {{"sound.whoosh", 5}}},
      {"an eaten zone munches, shakes and holds",
       {event(9, "haptic", "", {{"kind", 6}, {"name", "heavy"}})},
       {{"sound.munch", 9}, {"shake", 9}, {"hitstop", 9}}},
      {"the eaten zone's dissolve pops its text and specks",
       {event(9, "haptic", "", {{"name", "heavy"}}), event(9, "dissolve", "zone", at)},
       {{"sound.munch", 9}, {"shake", 9}, {"hitstop", 9}, {"pop", 9}, {"burst", 9}}},
      {"a dissolve with no eaten zone (a death's) pops nothing",
       {event(9, "dissolve", "zone", at)},
       {}},
      {"an eaten zone of an earlier frame does not pop a later dissolve",
       {event(9, "haptic", "", {{"name", "heavy"}}), event(10, "dissolve", "zone", at)},
       {{"sound.munch", 9}, {"shake", 9}, {"hitstop", 9}}},
      {"one pop per eaten zone",
       {event(9, "haptic", "", {{"name", "heavy"}}), event(9, "dissolve", "a", at),
        event(9, "dissolve", "b", at)},
       {{"sound.munch", 9}, {"shake", 9}, {"hitstop", 9}, {"pop", 9}, {"burst", 9}}},
      {"the play control taps and starts the music",
       {event(3, "control.press", "playButton", {{"name", "play"}})},
       {{"sound.tap", 3}, {"music.start", 3}}},
      {"another control only taps",
       {event(3, "control.press", "x", {{"name", "replay"}})},
       {{"sound.tap", 3}}},
      {"a spawned debris crumbles",
       {event(4, "spawn", "debris#7", {{"template", "debris"}, {"position", {0, 5, 0}}})},
       {{"sound.debris", 4}}},
      {"other spawns are silent",
       {event(4, "spawn", "bullet#1", {{"template", "bullet"}, {"position", {0, 1, 0}}})},
       {}},
      {"two sounds of one kind in one frame play once",
       {event(5, "haptic", "", {{"name", "rigid"}}), event(5, "haptic", "", {{"name", "rigid"}})},
       {{"sound.whoosh", 5}}},
      {"events nobody listens for start nothing",
       {event(1, "tween.start", "x"), event(1, "label.text", "l", {{"text", "Level1"}})},
       {}},
  };
  for (const Case& c : cases) {
    Listener l;
    for (const auto& e : c.events) l.presentation.onEvent(e);
    EXPECT_EQ(l.take(), c.expected) << c.what;
  }
}

TEST(FeedbackTable, ThrowPitchVariesALittleFromItsOwnNumbers) {
  Listener l;
  SoundList sounds;
  l.presentation.setSoundOutput(&sounds);
  for (std::uint64_t f = 1; f <= 40; ++f) {
    l.presentation.onEvent(event(f, "haptic", "", {{"name", "rigid"}}));
  }
  ASSERT_EQ(sounds.played.size(), 40u);
  float low = 2.0f, high = 0.0f;
  for (const auto& p : sounds.played) {
    EXPECT_EQ(p.sound, presentation::Sound::Whoosh);
    low = std::min(low, p.pitch);
    high = std::max(high, p.pitch);
  }
  EXPECT_GE(low, 0.88f);
  EXPECT_LE(high, 1.12f);
  EXPECT_GT(high - low, 0.05f) << "the pitch should vary from throw to throw";
}

TEST(FeedbackTable, HitStopHoldsForAMomentOfRealTime) {
  Listener l;
  EXPECT_FALSE(l.presentation.holding());
  l.presentation.onEvent(event(9, "haptic", "", {{"name", "heavy"}}));
  EXPECT_TRUE(l.presentation.holding());
  l.presentation.advance(0.035);
  EXPECT_TRUE(l.presentation.holding()) << "a hit-stop lasts at least 40 ms";
  l.presentation.advance(0.05);
  EXPECT_FALSE(l.presentation.holding()) << "a hit-stop lasts at most 80 ms";
}

TEST(FeedbackTable, ShakesAreCappedAndShort) {
  Listener l;
  for (int i = 0; i < 4; ++i) {
    l.presentation.onEvent(event(9, "haptic", "", {{"name", "heavy"}}));
    l.presentation.onEvent(event(9, "anim.speed", "enemy", {{"speed", 0.0}}));
  }
  render::FeedbackFrame frame;
  float largest = 0.0f;
  for (int i = 0; i < 12; ++i) {
    l.presentation.advance(0.004);
    l.presentation.fill(frame);
    largest = std::max(largest, glm::length(frame.shake));
    EXPECT_LE(glm::length(frame.shake), presentation::kMaxShake + 1e-6f);
  }
  EXPECT_GT(largest, 0.01f) << "the camera should have shaken";
  l.presentation.advance(presentation::kShakeSeconds);
  l.presentation.fill(frame);
  EXPECT_EQ(frame.shake, platform::Vec2(0.0f));
}

TEST(FeedbackTable, LoseTextsNameTheCause) {
  EXPECT_STREQ(presentation::loseCauseText(presentation::LoseCause::Hostage), "You hit a hostage!");
  EXPECT_STREQ(presentation::loseCauseText(presentation::LoseCause::Caught), "They got you!");
  EXPECT_STREQ(presentation::loseCauseText(presentation::LoseCause::None), "");
}

// A scripted run of the shipped scene with a presentation listening.
struct ScriptedRun {
  Started started;
  std::vector<platform::Event> trace;
  presentation::LoseCause cause = presentation::LoseCause::None;
  render::FeedbackFrame last;
};

ScriptedRun runScript(const std::string& script, int frames) {
  game::registerGameTypes();
  platform::WorldOptions options;
  options.seed = 1;
  options.screenSize = platform::Vec2(1080.0f, 1920.0f);
  options.warn = [](const std::string&) {};
  platform::World world(options);
  Listener l;
  l.presentation.attach(world);
  world.load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
  const shared::ParsedScript parsed = shared::loadInputScript(
      std::string(TEST_SCENES_DIR) + "/../scripts/" + script, options.screenSize);
  EXPECT_TRUE(parsed.errors.empty());
  shared::ScriptPlayer player(parsed.script, world);
  ScriptedRun run;
  for (int i = 0; i < frames; ++i) {
    player.beforeStep();
    world.step();
    l.presentation.afterStep();
    l.presentation.advance(world.deltaTime());
    if (l.presentation.loseCause() != presentation::LoseCause::None) {
      run.cause = l.presentation.loseCause();
      l.presentation.fill(run.last);
    }
  }
  run.started = l.take();
  run.trace = world.recorder().events();
  return run;
}

// What the trace says must have started, read from the trace alone.
std::multimap<std::string, std::uint64_t> expectedFrom(const std::vector<platform::Event>& trace) {
  std::multimap<std::string, std::uint64_t> out;
  for (const auto& e : trace) {
    if (e.name == "haptic" && e.data.value("name", "") == "rigid")
      out.emplace("sound.whoosh", e.frame);
    if (e.name == "haptic" && e.data.value("name", "") == "heavy") {
      for (const char* n : {"sound.munch", "shake", "hitstop", "pop", "burst"})
        out.emplace(n, e.frame);
    }
    if (e.name == "ragdoll.hit" || e.name == "ragdoll.refused") out.emplace("flash", e.frame);
    // Only a dying enemy's controller is frozen.
    if (e.name == "anim.speed" && e.data.value("speed", 1.0) == 0.0) {
      for (const char* n : {"sound.pop", "shake"}) out.emplace(n, e.frame);
    }
    if (e.name == "view.show" && e.object == "winView") {
      for (const char* n : {"sound.fanfare", "confetti", "panel.win"}) out.emplace(n, e.frame);
    }
    if (e.name == "view.show" && e.object == "loseView") {
      for (const char* n : {"sound.sting", "panel.lose"}) out.emplace(n, e.frame);
    }
    if (e.name == "spawn" && e.data.value("template", "") == "debris")
      out.emplace("sound.debris", e.frame);
  }
  return out;
}

std::vector<std::uint64_t> framesOf(const Started& started, const std::string& name);

// Every effect the trace calls for started in the frames it says, and no more of them.
void expectStartedAsTraceSays(const Started& started,
                              const std::multimap<std::string, std::uint64_t>& expected) {
  for (auto it = expected.begin(); it != expected.end(); it = expected.upper_bound(it->first)) {
    std::vector<std::uint64_t> want;
    for (auto [b, e] = expected.equal_range(it->first); b != e; ++b) want.push_back(b->second);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(framesOf(started, it->first), want) << it->first;
  }
}

std::vector<std::uint64_t> framesOf(const Started& started, const std::string& name) {
  std::vector<std::uint64_t> out;
  for (const auto& [n, f] : started) {
    if (n == name) out.push_back(f);
  }
  return out;
}

TEST(FeedbackOnShippedScene, AWonLevelStartsWhatItsTraceSays) {
  const ScriptedRun run = runScript("level1_win.txt", 1800);
  auto expected = expectedFrom(run.trace);
  std::size_t throws = 0;
  std::uint64_t wonAt = 0, playAt = 0;
  for (const auto& e : run.trace) {
    if (e.name == "spawn" && e.data.value("template", "") == "bullet") ++throws;
    if (e.name == "view.show" && e.object == "winView") wonAt = e.frame;
    if (e.name == "control.press" && e.data.value("name", "") == "play") playAt = e.frame;
  }
  ASSERT_GT(throws, 3u);
  ASSERT_EQ(expected.count("sound.whoosh"), throws) << "every throw whooshes";
  ASSERT_EQ(expected.count("panel.win"), 1u) << "the script should win the level";
  expectStartedAsTraceSays(run.started, expected);
  EXPECT_TRUE(framesOf(run.started, "panel.lose").empty());
  EXPECT_TRUE(framesOf(run.started, "sound.sting").empty());
  // Every enemy of the level dies: each death pops, and its debris falls two seconds later.
  EXPECT_EQ(framesOf(run.started, "sound.pop").size(), 3u);
  EXPECT_EQ(framesOf(run.started, "sound.debris").size(), 3u);
  // The music starts with play and stops at the win.
  EXPECT_EQ(framesOf(run.started, "music.start"), std::vector<std::uint64_t>{playAt});
  EXPECT_EQ(framesOf(run.started, "music.stop"), std::vector<std::uint64_t>{wonAt});
  EXPECT_FALSE(framesOf(run.started, "sound.charge").empty());
}

TEST(FeedbackOnShippedScene, AHostageHitNamesTheHostage) {
  const ScriptedRun run = runScript("level1_hostage_loss.txt", 300);
  auto expected = expectedFrom(run.trace);
  ASSERT_EQ(expected.count("panel.lose"), 1u);
  expectStartedAsTraceSays(run.started, expected);
  const std::uint64_t lost = expected.find("panel.lose")->second;
  EXPECT_EQ(framesOf(run.started, "sound.hostage"), std::vector<std::uint64_t>{lost});
  EXPECT_EQ(framesOf(run.started, "cause.hostage"), std::vector<std::uint64_t>{lost});
  EXPECT_TRUE(framesOf(run.started, "cause.caught").empty());
  EXPECT_EQ(run.cause, presentation::LoseCause::Hostage);
  EXPECT_STREQ(run.last.resultCause, "You hit a hostage!");
  EXPECT_EQ(run.last.result, render::ResultPanel::Lose);
  EXPECT_GT(run.last.lookWeight, 0.0f) << "the camera turns to the hostage";
}

TEST(FeedbackOnShippedScene, AnEnemyReachingTheCharacterIsNamedAsTheCause) {
  const ScriptedRun run = runScript("level1_caught.txt", 860);
  auto expected = expectedFrom(run.trace);
  ASSERT_EQ(expected.count("panel.lose"), 1u) << "the enemy should have reached the character";
  expectStartedAsTraceSays(run.started, expected);
  EXPECT_TRUE(framesOf(run.started, "sound.hostage").empty());
  EXPECT_EQ(framesOf(run.started, "cause.caught"),
            std::vector<std::uint64_t>{expected.find("panel.lose")->second});
  EXPECT_EQ(run.cause, presentation::LoseCause::Caught);
  EXPECT_STREQ(run.last.resultCause, "They got you!");
  EXPECT_EQ(run.last.lookWeight, 0.0f) << "the camera already looks at the character it got";
}

TEST(FeedbackOnShippedScene, ListeningChangesNothingTheGameRecords) {
  auto plain = [] {
    game::registerGameTypes();
    platform::WorldOptions options;
    options.seed = 1;
    options.screenSize = platform::Vec2(1080.0f, 1920.0f);
    options.warn = [](const std::string&) {};
    platform::World world(options);
    world.load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
    const shared::ParsedScript parsed = shared::loadInputScript(
        std::string(TEST_SCENES_DIR) + "/../scripts/level1_hostage_loss.txt", options.screenSize);
    shared::ScriptPlayer player(parsed.script, world);
    for (int i = 0; i < 300; ++i) {
      player.beforeStep();
      world.step();
    }
    std::vector<std::string> lines;
    for (const auto& e : world.recorder().events()) lines.push_back(platform::traceLine(e));
    return lines;
  }();
  const ScriptedRun run = runScript("level1_hostage_loss.txt", 300);
  std::vector<std::string> listened;
  for (const auto& e : run.trace) listened.push_back(platform::traceLine(e));
  EXPECT_EQ(listened, plain);
}

}  // namespace
