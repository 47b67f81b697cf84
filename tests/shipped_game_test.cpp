// The shipped scene as a player meets it: it checks clean, the bot plays every level, runs repeat
// byte for byte, and scripted taps win the first level or lose it to a hostage hit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sim/command_line.h"
#include "app/sim/scene_check.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

const std::string kScene = std::string(ASSETS_DIR) + "/game.json";
// Scripts sit in a sibling of the scenes directory. The trailing slash lets tests append a bare
// file name.
const std::string kScripts = std::string(TEST_SCENES_DIR) + "/../scripts/";

struct SimRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the command line inside the test process and captures both streams, so tests can check the
// exit code and search the text. `args` is taken by value because the scene option is put in front
// of it; callers pass only the remaining options.
SimRun sim(std::vector<std::string> args) {
  args.insert(args.begin(), {"--scene", kScene});
  std::ostringstream out;
  std::ostringstream err;
  SimRun r;
  r.code = sim::runCommandLine(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

using testing_support::readFile;

struct Totals {
  int levels = 0;
  int won = 0;
  int lost = 0;
};

// Reads "totals: 12 levels, 10 won, 2 lost, ..." (the singular "1 level" too).
Totals totals(const std::string& out) {
  Totals t;
  const auto at = out.find("totals: ");
  // Without a totals line every count stays zero, so a caller that expects wins or levels fails on
  // its own check.
  if (at == std::string::npos) return t;
  char word[16] = {};
  // The scanset takes "level" or "levels" and stops at the comma; 15 letters plus the terminator
  // fill `word`. All four conversions must succeed.
  if (std::sscanf(out.c_str() + at, "totals: %d %15[a-z], %d won, %d lost", &t.levels, word, &t.won,
                  &t.lost) != 4) {
    // A partial match may already have written some fields of `t`, so fresh zeros are returned
    // instead.
    return Totals{};
  }
  return t;
}

TEST(ShippedScene, ChecksCleanWithEnoughLevels) {
  const sim::SceneReport report = sim::checkSceneFile(kScene);
  // The streamed message is evaluated only when the expectation fails, so `front()` is not called
  // on an empty list.
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
  const std::string text = readFile(kScene);
  // Thirty levels, written compactly (no spaces) by tools/make_scene.py.
  for (int level = 1; level <= 30; ++level) {
    // The closing quote keeps "L1" from being satisfied by "L10". The match is exact text, so a
    // space after the colon would break it.
    EXPECT_NE(text.find("\"id\":\"L" + std::to_string(level) + "\""), std::string::npos) << level;
  }
}

TEST(ShippedScene, TheBotPlaysEveryLevelThroughWithAChosenSeed) {
  const SimRun r = sim({"--autoplay", "--seed", "1", "--levels", "6"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (int level = 1; level <= 6; ++level) {
    // Levels print from 1 and indexes from 0, so the last pass looks for "level 6 (index 5): won".
    EXPECT_NE(r.out.find("level " + std::to_string(level) + " (index " + std::to_string(level - 1) +
                         "): won"),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(totals(r.out).won, 6) << r.out;
}

TEST(ShippedScene, TheBotWinsMostLevelsButNotAll) {
  Totals all;
  for (const char* seed : {"2", "3", "4", "5"}) {
    const SimRun r = sim({"--autoplay", "--seed", seed, "--levels", "12", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Totals t = totals(r.out);
    EXPECT_EQ(t.levels, 12) << r.out;
    all.levels += t.levels;
    all.won += t.won;
    all.lost += t.lost;
  }
  // Wins are pooled over the four seeds, so one poor run need not fail the test. With 48 levels
  // the bound is 48 * 3 / 4 = 36; multiplying first avoids integer division giving 0.
  EXPECT_GE(all.won, all.levels * 3 / 4) << "the bot should finish most levels";
  EXPECT_GE(all.lost, 1) << "the bot should lose now and then";
}

TEST(ShippedScene, TheSameSeedGivesTheSameTraceByteForByte) {
  // The process id keeps test processes running at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("shipped-trace-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string a = (dir / "a.jsonl").string();
  const std::string b = (dir / "b.jsonl").string();
  ASSERT_EQ(sim({"--autoplay", "--seed", "9", "--seconds", "45", "--trace", a}).code, 0);
  ASSERT_EQ(sim({"--autoplay", "--seed", "9", "--seconds", "45", "--trace", b}).code, 0);
  const std::string first = readFile(a);
  // Two empty traces would also compare equal, so the size and a spawn event show that something
  // was recorded.
  EXPECT_GT(first.size(), 10000u);
  EXPECT_NE(first.find("\"event\":\"spawn\""), std::string::npos);
  EXPECT_EQ(first, readFile(b));
  fs::remove_all(dir);
}

TEST(ShippedScene, AScriptOfTapsWinsTheFirstLevel) {
  const SimRun r = sim({"--input", kScripts + "level1_win.txt", "--levels", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("level 1 (index 0): won"), std::string::npos) << r.out;
}

TEST(ShippedScene, AScriptThatHitsTheHostageLosesTheFirstLevel) {
  const fs::path trace =
      fs::temp_directory_path() / ("hostage-" + std::to_string(::getpid()) + ".jsonl");
  const SimRun r = sim({"--input", kScripts + "level1_hostage_loss.txt", "--levels", "1", "--trace",
                        trace.string()});
  // A lost level still exits with 0, so the result has to be read from the output.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("level 1 (index 0): lost"), std::string::npos) << r.out;
  const std::string events = readFile(trace);
  // The hostage's insects came out, and the lose view showed.
  EXPECT_NE(events.find(R"("event":"object.active","object":"L1_hostage1_insects")"),
            std::string::npos);
  EXPECT_NE(events.find(R"("event":"view.show","object":"loseView")"), std::string::npos);
  fs::remove(trace);
}

}  // namespace
