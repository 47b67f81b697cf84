// insect-sim end to end: the binary run on the tiny two-level scene with a script, its progress
// lines, its trace (the same bytes for the same options and seed), its refusals with exit code
// 2, and --check with its exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "tests/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using Result = testing_support::ProcessResult;
using testing_support::lines;
using testing_support::readFile;

// The path goes between single quotes into shell commands and, unchanged, into the expected
// messages and trace lines, so the binary must print a scene path just as it got it.
std::string scene(const char* name) {
  return testing_support::scenePath(name);
}
std::string scriptPath(const char* name) {
  return std::string(TEST_SCENES_DIR) + "/../scripts/" + name;
}

// Gives each test a folder of its own and runs the binary inside it. Relative names in the
// arguments, such as t.jsonl or bad.txt, therefore resolve there, and they appear in the expected
// messages without a folder in front.
class SimBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and the process id together keep tests apart when they run at the same time in
    // separate processes.
    dir = fs::temp_directory_path() /
          ("sim-binary-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id could still hold a trace, and
    // RefusedRunsExitWith2AndSayWhy would then find a t.jsonl that its own run never wrote.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs insect-sim with these arguments (already quoted where needed) from the temp folder.
  Result run(const std::string& args) {
    // Both names are reused by each run of a test, so a later run overwrites the earlier output.
    // Results stay usable because the text is read into the Result before run returns.
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    // The cd happens in the shell that std::system starts, so the test process keeps its own
    // working folder. The arguments are pasted in as they are and the shell splits them, which is
    // why callers put single quotes around paths.
    const std::string command = "cd '" + dir.string() + "' && '" + SIM_BINARY + "' " + args +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    Result r;
    // std::system returns a wait status, not an exit code, so the code has to be taken out with
    // WEXITSTATUS. If the shell did not exit normally the result is -1, which matches no code the
    // tests expect.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
  }
  fs::path file(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    // Binary mode keeps NUL bytes and line ends as given. The temporary stream closes at the end
    // of this statement, so the text is on disk before the binary is started.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Callers add further options straight to this text, so what they add must start with a space.
  std::string tinyRun() {
    return "--scene '" + scene("sim_tiny.json") + "' --input '" +
           scriptPath("sim_win_then_lose.txt") + "'";
  }

  fs::path dir;
};

// All times count from the start of the run, not of the level. The expected total lies 10 s past
// the last result: 8.00 + 10 = 18.00 s.
TEST_F(SimBinary, AScriptedRunPrintsALinePerLevelResultAndTheTotals) {
  const Result r = run(tinyRun());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "level 1 (index 0): won at 5.00 s, 2 throws, 0 enemies killed\n"
            "level 2 (index 1): lost at 8.00 s, 0 throws, 0 enemies killed\n"
            "totals: 2 levels, 1 won, 1 lost, 18.00 s simulated, 2 throws, 0 enemies killed\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(SimBinary, LimitsAndQuiet) {
  struct Case {
    std::string args;
    std::string out;
  };
  // Quiet drops the level lines but keeps the totals. With a limit of one level the run ends at
  // the result itself, so 5.00 s are simulated instead of 18.00, and the totals say "level" in the
  // singular.
  const Case cases[] = {
      {" --quiet",
       "totals: 2 levels, 1 won, 1 lost, 18.00 s simulated, 2 throws, 0 enemies killed\n"},
      {" --levels 1",
       "level 1 (index 0): won at 5.00 s, 2 throws, 0 enemies killed\n"
       "totals: 1 level, 1 won, 0 lost, 5.00 s simulated, 2 throws, 0 enemies killed\n"},
      // Stopped in the first level: its throws still count.
      {" --seconds 3",
       "totals: 0 levels, 0 won, 0 lost, 3.00 s simulated, 2 throws, 0 enemies killed\n"},
      // At 8 frames a second the frame times 5.0 and 8.0 still fall on frames.
      {" --fps 8 --quiet",
       "totals: 2 levels, 1 won, 1 lost, 18.00 s simulated, 2 throws, 0 enemies killed\n"},
  };
  for (const auto& c : cases) {
    const Result r = run(tinyRun() + c.args);
    EXPECT_EQ(r.code, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

// With neither a script nor a time limit the run still has an end, after 10 s, and no level starts
// or finishes by itself.
TEST_F(SimBinary, NoScriptRunsTenSecondsOfAnIdleGame) {
  const Result r = run("--scene '" + scene("sim_tiny.json") + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "totals: 0 levels, 0 won, 0 lost, 10.00 s simulated, 0 throws, 0 enemies killed\n");
}

TEST_F(SimBinary, TheSameOptionsAndSeedWriteTheSameTraceByteForByte) {
  const Result a = run(tinyRun() + " --seed 7 --trace a.jsonl");
  const Result b = run(tinyRun() + " --seed 7 --trace b.jsonl");
  const Result c = run(tinyRun() + " --seed 8 --trace c.jsonl");
  // The three runs must have succeeded before their traces are compared; otherwise a difference or
  // a match between the files would say nothing about the seed.
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  ASSERT_EQ(c.code, 0) << c.err;
  const std::string ta = readFile(dir / "a.jsonl");
  // Two empty traces would also be equal, so this check gives the comparison below its meaning.
  ASSERT_FALSE(ta.empty());
  EXPECT_EQ(ta, readFile(dir / "b.jsonl"));
  // The score reported at a level's end is drawn from the seeded generator.
  EXPECT_NE(ta, readFile(dir / "c.jsonl"));
}

TEST_F(SimBinary, TheTraceIsOneJsonObjectALineWithTimeFrameAndEventFirst) {
  const Result r = run(tinyRun() + " --fps 30 --trace t.jsonl");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto trace = lines(readFile(dir / "t.jsonl"));
  ASSERT_FALSE(trace.empty());
  int presses = 0;
  int finishes = 0;
  for (const auto& line : trace) {
    // The ordered type keeps the keys as they stand in the line. Plain nlohmann::json sorts them
    // by name, which would put "event" before "frame" and "t" and hide the order tested here.
    const auto j = nlohmann::ordered_json::parse(line);
    ASSERT_TRUE(j.is_object()) << line;
    auto key = j.begin();
    ASSERT_EQ(key.key(), "t") << line;
    ASSERT_EQ((++key).key(), "frame") << line;
    ASSERT_EQ((++key).key(), "event") << line;
    // At 30 frames a second, frame n is at n/30 s.
    EXPECT_NEAR(j["t"].get<double>(), j["frame"].get<double>() / 30.0, 1e-6) << line;
    // The counter stands last in the condition, so only presses of play raise it, and its old
    // value lets the body run for the first one alone. That press is due at frame 30, which is 1 s
    // at 30 frames a second.
    if (j["event"] == "control.press" && j["name"] == "play" && presses++ == 0) {
      EXPECT_EQ(j["frame"], 30) << line;
      EXPECT_EQ(j["object"], "play_button") << line;
    }
    if (j["event"] == "analytics.finish") ++finishes;
  }
  // One press of play and one finish for each of the two levels, the won one and the lost one.
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(finishes, 2);
  // The whole line is compared as text, which also fixes the form of the numbers (0.0 for the
  // time, 0 for the frame). The path is pasted in without JSON escapes, so it must hold no
  // character that needs one.
  EXPECT_EQ(lines(readFile(dir / "t.jsonl")).front(),
            "{\"t\":0.0,\"frame\":0,\"event\":\"scene.load\",\"file\":\"" + scene("sim_tiny.json") +
                "\"}");
}

TEST_F(SimBinary, ATraceOnStandardOutputLeavesTheProgressLinesToStandardError) {
  const Result r = run(tinyRun() + " --trace -");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto trace = lines(r.out);
  ASSERT_FALSE(trace.empty());
  for (const auto& line : trace) {
    // With exceptions turned off, a bad line gives a discarded value instead of a throw. That
    // value is no object, so the check fails and shows the line.
    EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
  }
  EXPECT_EQ(lines(r.err).back(),
            "totals: 2 levels, 1 won, 1 lost, 18.00 s simulated, 2 throws, 0 enemies killed");
  // The same events as a trace file holds.
  run(tinyRun() + " --trace file.jsonl");
  // The second run has overwritten stdout.txt by now, but r still holds the text of the first.
  // Equality here also means that no progress line got in among the events.
  EXPECT_EQ(r.out, readFile(dir / "file.jsonl"));
}

TEST_F(SimBinary, TheSettingsFileCarriesProgressIntoTheNextRun) {
  const std::string args = tinyRun() + " --levels 1 --settings settings.json";
  const Result first = run(args);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(lines(first.out).front(),
            "level 1 (index 0): won at 5.00 s, 2 throws, 0 enemies killed");
  const auto stored = nlohmann::json::parse(readFile(dir / "settings.json"));
  // Winning the level at index 0 stores 1, the index at which the next run begins.
  EXPECT_EQ(stored["Level"], 1);
  EXPECT_EQ(stored["Leveltrash"], 1);
  // The next run starts on the second level; its first result is a win of level 2.
  const Result second = run(args);
  ASSERT_EQ(second.code, 0) << second.err;
  // The script is played again from its start with the clock back at 0, so its winning part now
  // meets the level at index 1, which the same script loses when both levels are played in one
  // run.
  EXPECT_EQ(lines(second.out).front(),
            "level 2 (index 1): won at 5.00 s, 2 throws, 0 enemies killed");
}

// Unlike a malformed line, a press that finds no control can only be noticed while the game runs,
// so it is a warning with exit code 0 and not a refusal.
TEST_F(SimBinary, APressWithNoActiveControlWarnsWithItsLineAndTheRunGoesOn) {
  const fs::path script = file("s.txt", "0.5 press next\n1 press play\n");
  const Result r = run("--scene '" + scene("sim_tiny.json") + "' --input s.txt --seconds 2");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err,
            "warning: s.txt:1: no active control named \"next\" at 0.50 s; the press is "
            "skipped\n");
}

TEST_F(SimBinary, RefusedRunsExitWith2AndSayWhy) {
  file("bad.txt", "# fine\n1 press play\n0.5 tap 1 1\n2 tap 2000 1\n");
  file("broken.json", "{}");
  file("nul.json", std::string("{\"objects\": []}\n\0{\"junk\"", 23));
  file("call.txt", "1 call lvels LevelManager.Loadlevel false\n");
  fs::create_directories(dir / "folder");
  struct Case {
    std::string args;
    std::string err;
  };
  const std::string tiny = "--scene '" + scene("sim_tiny.json") + "'";
  // The messages also fix the order of the checks. Bad options are refused without a scene being
  // named, and --input with --autoplay is refused without the faults of bad.txt being listed.
  // Option and script errors start with "insect-sim:", scene file errors with "error:".
  const Case cases[] = {
      {"--fps 0",
       "insect-sim: --fps: expected a whole number of frames per second from 1 to 1000, got "
       "\"0\"\n"},
      {"--screen 0x5",
       "insect-sim: --screen: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (like "
       "1080x1920), got \"0x5\"\n"},
      {"--bogus", "insect-sim: unknown option \"--bogus\" (see --help)\n"},
      {"--autoplay --input bad.txt",
       "insect-sim: --input and --autoplay cannot be used together: a run is played either by a "
       "script or by the bot\n"},
      {tiny + " --input bad.txt",
       "insect-sim: bad.txt:3: the time 0.5 is before the previous action's time 1; times must "
       "not decrease\n"
       "insect-sim: bad.txt:4: the point (2000, 1) is outside the screen: expected X from 0 to "
       "below 1080 and Y from 0 to below 1920\n"},
      {tiny + " --input missing.txt",
       "insect-sim: missing.txt: the input script cannot be opened\n"},
      {tiny + " --input folder", "insect-sim: folder: is a folder, not an input script\n"},
      {tiny + " --input call.txt", "insect-sim: call.txt:1: no object \"lvels\" in the scene \"" +
                                       scene("sim_tiny.json") + "\"\n"},
      {"--scene missing.json", "error: missing.json: cannot be opened\n"},
      {"--scene nul.json",
       "error: nul.json: line 2, column 1: a NUL byte; a scene file is text, and nothing after "
       "it would be read\n"},
      {"--scene broken.json", "error: broken.json: \"objects\" is missing\n"},
      {tiny + " --trace no/such/folder/t.jsonl",
       "insect-sim: --trace: cannot open \"no/such/folder/t.jsonl\" for writing\n"},
  };
  for (const auto& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // A refused run writes no trace.
  run(tiny + " --input bad.txt --trace t.jsonl");
  // The trace may be opened only once the script has been accepted; opening it sooner would leave
  // an empty file behind.
  EXPECT_FALSE(fs::exists(dir / "t.jsonl"));
}

TEST_F(SimBinary, ABinaryOrASceneFileAsInputIsRefusedInAFewEscapedLines) {
  std::string binary;
  // 37 is odd, so each full block of 256 steps goes through all byte values once, and i / 256
  // shifts the next block by one. The data thus holds NULs, control bytes, high bytes and well
  // over 20 line ends.
  for (int i = 0; i < 60000; ++i) binary += static_cast<char>((i * 37 + i / 256) % 256);
  file("binary.bin", binary);
  for (const std::string& input : {std::string("binary.bin"), scene("sim_tiny.json")}) {
    const Result r = run("--scene '" + scene("sim_tiny.json") + "' --input '" + input + "'");
    EXPECT_EQ(r.code, 2) << input;
    const auto errors = lines(r.err);
    // Twenty bad lines are shown and one last line counts the rest.
    ASSERT_EQ(errors.size(), 21u) << input;
    for (const auto& line : errors) {
      EXPECT_EQ(line.rfind("insect-sim: " + input + ":", 0), 0u) << line;
      EXPECT_LE(line.size(), 400u) << line;
      for (const char c : line) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
        // where it is unsigned they fail the second. The message casts through unsigned char to
        // print the byte as a number from 0 to 255.
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "a byte that is not text reached the terminal: "
                                           << static_cast<int>(static_cast<unsigned char>(c));
      }
    }
    EXPECT_NE(errors.back().find(" more bad lines not shown ("), std::string::npos) << input;
  }
}

TEST_F(SimBinary, ACallWinsALevelWithoutAThrow) {
  const Result r = run("--scene '" + scene("sim_tiny.json") + "' --input '" +
                       scriptPath("sim_call_then_lose.txt") + "' --trace t.jsonl");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "level 1 (index 0): won at 1.98 s, 0 throws, 0 enemies killed\n"
            "level 2 (index 1): lost at 6.50 s, 0 throws, 0 enemies killed\n"
            "totals: 2 levels, 1 won, 1 lost, 16.50 s simulated, 0 throws, 0 enemies killed\n");
  // The call is in the trace as the scene's own calls are, and no insect flew.
  const std::string trace = readFile(dir / "t.jsonl");
  // The call falls on frame 119, and 119 / 60 = 1.983333 s at the default 60 frames a second. The
  // progress line rounds the same moment to 1.98 s.
  EXPECT_NE(trace.find("{\"t\":1.983333,\"frame\":119,\"event\":\"call\",\"object\":\"levels\","
                       "\"call\":\"LevelManager.Loadlevel\"}"),
            std::string::npos);
  EXPECT_EQ(trace.find("\"event\":\"spawn\""), std::string::npos);
}

TEST_F(SimBinary, ATraceThatCannotBeWrittenInFullExitsWith1) {
  // On Linux /dev/full opens normally but refuses writes as a full disk does. The failure
  // therefore comes after the run has been accepted, and the code is 1, not the 2 of a trace that
  // cannot be opened.
  const Result r = run(tinyRun() + " --quiet --trace /dev/full");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "insect-sim: the trace could not be written in full to \"/dev/full\"\n");
  // The run itself finished.
  EXPECT_EQ(r.out.rfind("totals: 2 levels", 0), 0u);
}

TEST_F(SimBinary, AnAutoplayRunFinishes) {
  const Result r = run("--scene '" + scene("sim_tiny.json") + "' --autoplay --seconds 2 --quiet");
  EXPECT_EQ(r.code, 0) << r.err;
  // Only the shape of the output is tested, not how the bot plays. The size must be asserted first
  // because the next line reads element 0.
  ASSERT_EQ(lines(r.out).size(), 1u);
  EXPECT_EQ(lines(r.out)[0].rfind("totals: ", 0), 0u);
}

TEST_F(SimBinary, HelpExitsWith0) {
  const Result r = run("--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("usage: insect-sim", 0), 0u);
}

TEST_F(SimBinary, CheckReportsEachLineAndExits1OnlyForErrors) {
  // Two members share their names with the helpers scene() and lines(). They are reached only
  // through c, so the plain names below still call the helpers.
  struct Case {
    const char* scene;
    int code;
    std::vector<std::string> lines;
  };
  const std::string warnings = scene("sim_check_warnings.json");
  const std::string errors = scene("sim_check_errors.json");
  // Findings come first and the count line last. Three warnings leave the exit code at 0, while
  // errors turn it into 1.
  const Case cases[] = {
      {"sim_tiny.json", 0, {scene("sim_tiny.json") + ": 0 errors, 0 warnings"}},
      {"sim_check_warnings.json",
       0,
       {"warning: " + warnings +
            ": object \"level1\": level index 1 has no finish: no Gameevent with Action Finish "
            "and no TriggerCall calling Gamemanager.Gamewin under it",
        "warning: " + warnings +
            ": object \"stop0\": a stop zone with Haveenemy and an empty Allenemy: the character "
            "would wait there forever, since only a dying enemy of the stop resumes the run",
        "warning: " + warnings +
            ": object \"enemy0\": an enemy that no stop zone with Haveenemy lists in Allenemy: "
            "it never runs at the character, and no stop waits for it",
        warnings + ": 0 errors, 3 warnings"}},
      {"sim_check_errors.json",
       1,
       {"error: " + errors + ": object \"label\": unknown component type \"Labels\"",
        "error: " + errors +
            ": object \"zone\": component Gameevent: field \"Allenemy\"[0]: refers to \"ghost\", "
            "which is no object id",
        errors + ": 2 errors, 0 warnings"}},
  };
  for (const auto& c : cases) {
    const Result r = run("--check '" + scene(c.scene) + "'");
    EXPECT_EQ(r.code, c.code) << c.scene;
    EXPECT_EQ(lines(r.out), c.lines) << c.scene;
  }
  const Result missing = run("--check missing.json");
  // A scene that cannot be opened is a finding of the check and gives 1, whereas a normal run
  // refuses it with 2. Leaving out the path after --check is a wrong use of the options and gives
  // 2.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(lines(missing.out).front(), "error: missing.json: cannot be opened");
  EXPECT_EQ(run("--check").code, 2);
}

}  // namespace
