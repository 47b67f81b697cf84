// Level progression across scene loads: the levels in table order first, then a fresh draw of
// any level but the first at every load; both counters advance together, in one write, after a
// win; every start and end is reported.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/gamemanager.h"
#include "flow/level_manager.h"
#include "platform/int_store.h"
#include "platform/spline.h"
#include "platform/views.h"
#include "runner/player.h"
#include "scene_fixture.h"

using game::Gamemanager;
using game::LevelManager;
using testing_support::SceneFixture;

namespace {

using Pairs = std::vector<std::pair<std::string, int>>;

// Keeps every write call as it was made, to see which keys went down together.
class CountingStore final : public platform::IntStore {
 public:
  [[nodiscard]] std::optional<long long> read(std::string_view key) const override {
    return inner.read(key);
  }
  // The call is noted before the refusal is decided, so refused writes can be inspected too. A
  // refused write leaves the inner store as it was.
  bool write(const Pairs& values) override {
    writes.push_back(values);
    if (refuse) return false;
    return inner.write(values);
  }
  // The real storage. Tests set it up or change it directly, which keeps their own writes out of
  // the list below.
  platform::MemoryIntStore inner;
  std::vector<Pairs> writes;
  bool refuse = false;  // a full or read-only disk
};

// The three-level scene with its level tables cut to `levels` entries.
std::string sceneWithLevels(std::size_t levels) {
  std::ifstream in(testing_support::scenePath("flow_three_levels.json"));
  nlohmann::json scene = nlohmann::json::parse(in);
  for (auto& o : scene["objects"]) {
    if (o["id"] != "levels") continue;
    // The three tables run in parallel, with one entry per level index, so all are cut to the same
    // length. The count may not exceed the entries present, as the erase would then start past the
    // end; a count of 3 removes nothing.
    for (const char* table : {"Allstartedcube", "Alllevel", "Allspline"}) {
      auto& list = o["components"][0][table];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(levels), list.end());
    }
  }
  return scene.dump();
}

// The table counter comes first and the completed count second, so {2, 9} plays table entry 2 with
// nine levels completed. An empty member leaves its key out of the store.
struct Stored {
  std::optional<int> leveltrash;
  std::optional<int> level;
};

// One player's run over any number of scene loads. The test and the world share the store, so a
// test can look at or alter what is saved while the scene is live.
struct Session {
  std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
  std::unique_ptr<SceneFixture> f;

  explicit Session(Stored stored = {}, std::size_t levels = 3, std::uint64_t seed = 1) {
    // Goes through the inner store, so the list of writes is still empty when the scene starts and
    // holds only what the game itself saves.
    if (stored.leveltrash) store->inner.write({{"Leveltrash", *stored.leveltrash}});
    if (stored.level) store->inner.write({{"Level", *stored.level}});
    platform::WorldOptions options;
    // The seed decides the random draws, so a failing run can be repeated exactly.
    options.seed = seed;
    options.store = store;
    f = std::make_unique<SceneFixture>(options);
    f->loadText(sceneWithLevels(levels));
    f->step();
  }
  LevelManager& levels() { return f->component<LevelManager>("levels"); }
  // A missing key reads as 0, so this cannot tell a counter that was never saved from a stored
  // zero.
  [[nodiscard]] long long stored(const char* key) const {
    return store->inner.read(key).value_or(0);
  }
  // The levels stay JSON values because the first report of each load carries null where the
  // second carries text.
  std::vector<nlohmann::json> reportedStarts() {
    std::vector<nlohmann::json> out;
    for (const auto& e : f->recorder().named("analytics.start")) out.push_back(e.data["level"]);
    return out;
  }
};

// The chosen level, and only it, is set up: its objects active, its start object handed over,
// its spline on the character.
void expectLevelSetUp(Session& w, int index, std::size_t levels) {
  SceneFixture& f = *w.f;
  EXPECT_EQ(w.levels().levelIndex(), index);
  for (std::size_t i = 0; i < levels; ++i) {
    // All the table's levels are checked, so one left active beside the chosen level fails as
    // surely as a chosen one that is missing.
    const bool chosen = static_cast<int>(i) == index;
    EXPECT_EQ(f.object("level" + std::to_string(i)).activeInHierarchy(), chosen) << i;
  }
  const std::string n = std::to_string(index);
  EXPECT_EQ(f.component<Gamemanager>("game").Allcubestarter.get(), &f.object("start" + n));
  // The start object is handed to the game manager but stays inactive: activating it is what
  // Startplaying does to begin the run.
  EXPECT_FALSE(f.object("start" + n).activeInHierarchy());
  EXPECT_EQ(f.component<platform::SplineFollower>("player").spline.get(),
            &f.component<platform::Spline>("spline" + n));
}

TEST(FlowLevelManager, FirstRunPlaysTheFirstLevelAndReportsItsStartTwice) {
  Session w;
  expectLevelSetUp(w, 0, 3);
  EXPECT_EQ(w.levels().completedBefore(), 0);
  // Each load reports two starts, the first without a level and the second with the completed
  // count as text.
  const std::vector<nlohmann::json> expected{nullptr, "0"};
  EXPECT_EQ(w.reportedStarts(), expected);
  EXPECT_TRUE(w.store->writes.empty());
  EXPECT_TRUE(w.f->warnings.empty());
}

struct TableCase {
  Stored stored;
  int index;             // level index played
  std::string reported;  // level number of the second start report
  std::size_t warnings;
};

class FlowLevelManagerTableOrder : public ::testing::TestWithParam<TableCase> {};

TEST_P(FlowLevelManagerTableOrder, TheStoredCounterPicksTheLevel) {
  const TableCase c = GetParam();
  Session w(c.stored);
  expectLevelSetUp(w, c.index, 3);
  const std::vector<nlohmann::json> expected{nullptr, c.reported};
  EXPECT_EQ(w.reportedStarts(), expected);
  EXPECT_EQ(w.f->warnings.size(), c.warnings);
}

// The level played follows the first counter and the report the second, so {2, 9} plays index 2
// and reports "9". Each negative key warns on its own, which is why {-1, -1} gives two warnings.
INSTANTIATE_TEST_SUITE_P(
    Flow, FlowLevelManagerTableOrder,
    ::testing::Values(TableCase{{1, 1}, 1, "1", 0}, TableCase{{2, 2}, 2, "2", 0},
                      // The label's count and the table counter are separate keys.
                      TableCase{{2, 9}, 2, "9", 0}, TableCase{{0, 4}, 0, "4", 0},
                      // A damaged store: a negative value counts as 0, with a warning.
                      TableCase{{-3, 2}, 0, "2", 1}, TableCase{{1, -8}, 1, "0", 1},
                      TableCase{{-1, -1}, 0, "0", 2}));

TEST(FlowLevelManager, PastTheTablesEveryLoadDrawsALevelButTheFirst) {
  for (const std::size_t levels : {2u, 3u}) {
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
      // Runs from the table size up to three more, so the first value past the end is included:
      // with 3 levels, seed 4 gives 3 and seed 7 gives 6.
      const int trash = static_cast<int>(levels) + static_cast<int>(seed % 4);
      SCOPED_TRACE("levels " + std::to_string(levels) + ", seed " + std::to_string(seed));
      Session w({trash, trash}, levels, seed);
      const int index = w.levels().levelIndex();
      ASSERT_GE(index, 1);
      ASSERT_LT(index, static_cast<int>(levels));
      expectLevelSetUp(w, index, levels);
      // The draw is not stored.
      EXPECT_TRUE(w.store->writes.empty());
      EXPECT_EQ(w.stored("Leveltrash"), trash);
      seen.insert(index);
    }
    // Every index but 0 has to turn up over the sixty seeds. With two levels that leaves index 1
    // alone, with three it is 1 and 2.
    std::set<int> all;
    for (int i = 1; i < static_cast<int>(levels); ++i) all.insert(i);
    EXPECT_EQ(seen, all) << levels << " levels";
  }
}

TEST(FlowLevelManager, AReplayLeavesTheCountersAndReportsNotCompleted) {
  Session w({1, 1});
  // The argument tells a replay from a win: true reloads without advancing, false advances the
  // counters first.
  w.levels().Loadlevel(true);
  EXPECT_TRUE(w.store->writes.empty());
  const auto finish = w.f->recorder().named("analytics.finish");
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_FALSE(finish[0].data["completed"].get<bool>());
  ASSERT_EQ(w.f->recorder().count("scene.reload"), 1u);
  // The index here is not the level index: level 1 is being played while the reload gives 0.
  EXPECT_EQ(w.f->recorder().named("scene.reload")[0].data["index"], 0);

  w.f->step();
  // In table order the same level comes back.
  expectLevelSetUp(w, 1, 3);
  EXPECT_EQ(w.stored("Leveltrash"), 1);
  EXPECT_EQ(w.stored("Level"), 1);
}

TEST(FlowLevelManager, AReplayPastTheTablesDrawsAgain) {
  Session w({3, 3});
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    w.levels().Loadlevel(true);
    w.f->step();
    // The manager is looked up again after each step, because the reload builds the scene anew and
    // a reference kept from before would not belong to it.
    ASSERT_NE(w.levels().levelIndex(), 0);
    seen.insert(w.levels().levelIndex());
  }
  // One session makes all forty draws, so the random sequence must carry on across reloads.
  // Starting it again at each load would repeat a single level.
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
  EXPECT_TRUE(w.store->writes.empty());
}

TEST(FlowLevelManager, AWinAdvancesBothCountersInOneWrite) {
  Session w({1, 4});
  w.levels().Loadlevel(false);

  ASSERT_EQ(w.store->writes.size(), 1u);
  // From {1, 4} both counters go up by one. Sending them in a single call means that a refused
  // write cannot advance one without the other.
  const Pairs expected{{"Leveltrash", 2}, {"Level", 5}};
  EXPECT_EQ(w.store->writes[0], expected);
  const auto finish = w.f->recorder().named("analytics.finish");
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_TRUE(finish[0].data["completed"].get<bool>());
  EXPECT_EQ(w.f->recorder().count("scene.reload"), 1u);
}

TEST(FlowLevelManager, WinsCountOnInMemoryWhenProgressCannotBeSaved) {
  Session w;
  w.store->refuse = true;
  for (int won = 1; won <= 3; ++won) {
    w.levels().Loadlevel(false);
    w.f->step();
    // The next level of the table, not the same one again.
    expectLevelSetUp(w, won < 3 ? won : w.levels().levelIndex(), 3);
    // The count comes from memory here, since the store refuses everything; reading it from
    // storage would give 0 after every reload.
    EXPECT_EQ(w.levels().completedBefore(), won);
  }
  // Three wins put the table counter at 3, past the last entry, so the level is now drawn and the
  // first one is excluded.
  EXPECT_NE(w.levels().levelIndex(), 0);
  EXPECT_EQ(w.stored("Level"), 0);
  for (const auto& e : w.f->recorder().named("stored.write")) EXPECT_EQ(e.data["ok"], false);
  // The last write carried everything kept in memory.
  EXPECT_EQ(w.store->writes.back(), (Pairs{{"Leveltrash", 3}, {"Level", 3}}));
}

TEST(FlowLevelManager, TheCountersAreReadFromStorageAtEachWin) {
  Session w({0, 0});
  // Changed behind this load's back: the win counts on from what is stored now.
  w.store->inner.write({{"Level", 6}, {"Leveltrash", 2}});
  w.levels().Loadlevel(false);
  // A second win before the reload has happened advances again.
  w.levels().Loadlevel(false);
  // The first win goes from the altered 2 and 6 to 3 and 7, the second to 4 and 8. Counting from
  // the values read at load would have given 1 and 1 first.
  ASSERT_EQ(w.store->writes.size(), 2u);
  EXPECT_EQ(w.store->writes[1], (Pairs{{"Leveltrash", 4}, {"Level", 8}}));
  EXPECT_EQ(w.stored("Leveltrash"), 4);
  EXPECT_EQ(w.stored("Level"), 8);
  EXPECT_EQ(w.f->recorder().count("analytics.finish"), 2u);
}

TEST(FlowLevelManager, CountersAtTheTopOfTheRangeDoNotWrapAround) {
  Session w({INT_MAX, INT_MAX});
  w.levels().Loadlevel(false);
  // One more than INT_MAX does not fit the stored int, so a win leaves a full counter where it is.
  EXPECT_EQ(w.stored("Leveltrash"), INT_MAX);
  EXPECT_EQ(w.stored("Level"), INT_MAX);
}

TEST(FlowLevelManager, TheScoreIsAWholeNumberFrom100To1999) {
  Session w;
  // Both start outside the possible range, so the first score replaces them.
  float low = 1e9f;
  float high = -1e9f;
  // No step runs in between, so all two thousand calls happen in the same scene and their reports
  // gather in the recorder.
  for (int i = 0; i < 2000; ++i) w.levels().Loadlevel(true);
  for (const auto& e : w.f->recorder().named("analytics.finish")) {
    const float score = e.data["score"].get<float>();
    ASSERT_GE(score, 100.0f);
    ASSERT_LE(score, 1999.0f);
    // The cast to int drops any fraction, so the comparison holds for whole numbers alone.
    ASSERT_EQ(score, static_cast<float>(static_cast<int>(score)));
    low = std::min(low, score);
    high = std::max(high, score);
  }
  // Scores close to both ends must occur, which catches a range that is narrower than intended.
  // About one value in 38 lies below 150, so two thousand even draws reach it comfortably.
  EXPECT_LT(low, 150.0f);
  EXPECT_GT(high, 1950.0f);
}

TEST(FlowLevelManager, PlayingThroughTheTablesThenAtRandom) {
  Session w;
  for (int won = 0; won < 6; ++won) {
    SCOPED_TRACE("after " + std::to_string(won) + " wins");
    const auto starts = w.reportedStarts();
    // The recorder keeps its events across reloads, so the latest load's two reports are the last
    // two entries and the count must be at least two before indexing back.
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[starts.size() - 2], nullptr);
    EXPECT_EQ(starts.back(), std::to_string(won));
    if (won < 3) {
      expectLevelSetUp(w, won, 3);
    } else {
      // From the third win on the table is used up and the draw may give either later level, so
      // only the exclusion of the first can be checked.
      EXPECT_NE(w.levels().levelIndex(), 0);
    }
    w.levels().Loadlevel(false);
    w.f->step();
  }
  EXPECT_EQ(w.stored("Leveltrash"), 6);
  EXPECT_EQ(w.stored("Level"), 6);
}

TEST(FlowLevelManager, TheReloadStartsEverythingAfresh) {
  Session w;
  SceneFixture& f = *w.f;
  // Used before the reload only; afterwards the manager is fetched again from the new scene.
  Gamemanager* before = &f.component<Gamemanager>("game");
  // Play is switched on and the pointer shown, so that either one surviving the reload would be
  // noticed below.
  before->Startplaying();
  ASSERT_TRUE(before->startplay);

  // The win view's control, as the scene wires it.
  ASSERT_TRUE(f.world->callByName(w.levels(), "Loadlevel", platform::CallArg(false)));
  f.step();

  auto& manager = f.component<Gamemanager>("game");
  EXPECT_FALSE(manager.startplay);
  // The static pointers have to follow the reload and name the new components, since other code
  // reaches the manager and the character through them.
  EXPECT_EQ(Gamemanager::Gamemanagerscript.get(), &manager);
  EXPECT_EQ(game::Player::Playerscript.get(), &f.component<game::Player>("player"));
  EXPECT_FALSE(f.object("onboarding").activeSelf());
  expectLevelSetUp(w, 1, 3);
  EXPECT_EQ(f.component<platform::Label>("levellabel").text, "Level2");
  const std::vector<nlohmann::json> starts{nullptr, "0", nullptr, "1"};
  EXPECT_EQ(w.reportedStarts(), starts);
  // Each load enables the quality settings once and that sets the level three times, so two loads
  // make six.
  EXPECT_EQ(f.recorder().count("quality.level"), 6u);
}

TEST(FlowLevelManager, TheResultViewsControlsReplayAndAdvance) {
  Session w;
  SceneFixture& f = *w.f;
  ASSERT_TRUE(platform::pressControl(*f.world, "play"));
  EXPECT_TRUE(f.component<Gamemanager>("game").startplay);

  // GameLose shows the lose view itself, so its retry control can be pressed straight away, unlike
  // the win view's control further down.
  f.component<Gamemanager>("game").GameLose();
  ASSERT_TRUE(platform::pressControl(*f.world, "retry"));
  f.step();
  expectLevelSetUp(w, 0, 3);
  EXPECT_TRUE(w.store->writes.empty());

  ASSERT_TRUE(platform::pressControl(*f.world, "play"));
  f.component<Gamemanager>("game").Gamewin();
  // The scene shows the win view when the level is won.
  f.component<platform::View>("winview").show(true);
  ASSERT_TRUE(platform::pressControl(*f.world, "next"));
  f.step();
  expectLevelSetUp(w, 1, 3);
  EXPECT_EQ(w.stored("Level"), 1);
  EXPECT_EQ(f.component<platform::Label>("levellabel").text, "Level2");
  const auto finish = f.recorder().named("analytics.finish");
  // The first report belongs to the retry and the second to the win, in the order the controls
  // were pressed.
  ASSERT_EQ(finish.size(), 2u);
  EXPECT_FALSE(finish[0].data["completed"].get<bool>());
  EXPECT_TRUE(finish[1].data["completed"].get<bool>());
}

}  // namespace
