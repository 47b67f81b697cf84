// Input scripts: the lines a script may hold, and every bad line refused with its number and
// what was expected there.
#include <gtest/gtest.h>

#include <string>

#include <filesystem>

#include "app/shared/input_script.h"
#include "flow/game_types.h"

using shared::parseInputScript;
using shared::ScriptAction;

namespace {

// Taps must lie from 0 up to but not including these sizes. They are also the limits the binary
// reports when no --screen is given.
const platform::Vec2 kScreen{1080.0f, 1920.0f};

// The text mixes the allowed forms: comment lines, a blank line, a comment after an action, tabs,
// doubled spaces, a Windows line end, an exponent in a time and a last line without a line end.
TEST(SimInputScript, ReadsTapsPressesCommentsAndBlankLines) {
  const auto parsed = parseInputScript(
      "# a level played by hand\n"
      "\n"
      "0.5 press play\n"
      "1.25 tap 540 960   # the first throw\n"
      "\t1.25\ttap  0 0\r\n"
      "2 tap 1079.5 1919.9\n"
      "1e1 press next",
      "s.txt", kScreen);
  // The message after << is evaluated only when the assertion fails, so front() is never called on
  // an empty list.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  const auto& a = parsed.script.actions;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].kind, ScriptAction::Kind::Press);
  EXPECT_EQ(a[0].control, "play");
  EXPECT_DOUBLE_EQ(a[0].time, 0.5);
  EXPECT_EQ(a[0].line, 3);
  EXPECT_EQ(a[1].kind, ScriptAction::Kind::Tap);
  EXPECT_DOUBLE_EQ(a[1].time, 1.25);
  EXPECT_EQ(a[1].position, platform::Vec2(540.0f, 960.0f));
  EXPECT_EQ(a[1].line, 4);
  // Two actions at the same time are fine; tabs and a Windows line end too.
  EXPECT_DOUBLE_EQ(a[2].time, 1.25);
  EXPECT_EQ(a[2].position, platform::Vec2(0.0f, 0.0f));
  EXPECT_EQ(a[3].position, platform::Vec2(1079.5f, 1919.9f));
  // 1e1 is read as 10. This action is also the last line of the text, which counts although no
  // line end follows it.
  EXPECT_DOUBLE_EQ(a[4].time, 10.0);
  EXPECT_EQ(a[4].control, "next");
  EXPECT_EQ(a[4].line, 7);
  EXPECT_EQ(parsed.script.file, "s.txt");
}

TEST(SimInputScript, AnEmptyScriptHasNoActions) {
  // No text at all, only line ends, and only a comment with a line of spaces are all valid
  // scripts, not errors.
  for (const char* text : {"", "\n\n", "# nothing to do\n   \n"}) {
    const auto parsed = parseInputScript(text, "s.txt", kScreen);
    EXPECT_TRUE(parsed.errors.empty()) << text;
    EXPECT_TRUE(parsed.script.actions.empty()) << text;
  }
}

TEST(SimInputScript, BadLinesAreRefusedWithTheirNumberAndWhatWasExpected) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Times are stricter than the usual C number parsing, which would take "inf", "nan", "+1" and
  // the front part of "1.5s". Action names must match in case. A comment is removed before the
  // words are counted, so "3 # tap 1 2" gets the same message as "3" alone.
  const Case cases[] = {
      {"tap 1 2",
       "s.txt:1: expected a time in seconds (a number of at least 0) to start the line, "
       "got \"tap\""},
      {"# ok\n-1 tap 1 2",
       "s.txt:2: expected a time in seconds (a number of at least 0) to start "
       "the line, got \"-1\""},
      {"inf press play",
       "s.txt:1: expected a time in seconds (a number of at least 0) to start "
       "the line, got \"inf\""},
      {"nan press play",
       "s.txt:1: expected a time in seconds (a number of at least 0) to start "
       "the line, got \"nan\""},
      {"+1 press play",
       "s.txt:1: expected a time in seconds (a number of at least 0) to start the "
       "line, got \"+1\""},
      {"1.5s press play",
       "s.txt:1: expected a time in seconds (a number of at least 0) to start "
       "the line, got \"1.5s\""},
      {"2 tap 1 1\n1.5 tap 1 1",
       "s.txt:2: the time 1.5 is before the previous action's time 2; times must not decrease"},
      {"3",
       "s.txt:1: expected an action after the time: \"tap X Y\", \"press NAME\" or \"call OBJECT "
       "Type.method\""},
      {"3 # tap 1 2",
       "s.txt:1: expected an action after the time: \"tap X Y\", \"press NAME\" or \"call OBJECT "
       "Type.method\""},
      {"1 jump 3 4",
       "s.txt:1: expected the action \"tap\", \"press\" or \"call\" after the time, got "
       "\"jump\""},
      {"1 TAP 3 4",
       "s.txt:1: expected the action \"tap\", \"press\" or \"call\" after the time, got "
       "\"TAP\""},
      {"1 tap 3",
       "s.txt:1: expected \"tap X Y\" with two pixel coordinates, got 1 word after "
       "\"tap\""},
      {"1 tap 3 4 5",
       "s.txt:1: expected \"tap X Y\" with two pixel coordinates, got 3 words after "
       "\"tap\""},
      {"1 tap x 4",
       "s.txt:1: expected \"tap X Y\" with X and Y numbers of pixels, got \"x\" "
       "\"4\""},
      {"1 tap 1080 4",
       "s.txt:1: the point (1080, 4) is outside the screen: expected X from 0 to "
       "below 1080 and Y from 0 to below 1920"},
      {"1 tap 4 1920",
       "s.txt:1: the point (4, 1920) is outside the screen: expected X from 0 to "
       "below 1080 and Y from 0 to below 1920"},
      // The game sees float pixels: 1079.99999 is 1080 there, off a 1080-wide screen.
      {"1 tap 1079.99999 4",
       "s.txt:1: the point (1079.99999, 4) (1080, 4 in the game's float pixels) is outside the "
       "screen: expected X from 0 to below 1080 and Y from 0 to below 1920"},
      {"1 tap 4 1919.999999",
       "s.txt:1: the point (4, 1919.999999) (4, 1920 in the game's float pixels) is outside the "
       "screen: expected X from 0 to below 1080 and Y from 0 to below 1920"},
      {"1 tap -0.5 4",
       "s.txt:1: the point (-0.5, 4) is outside the screen: expected X from 0 to "
       "below 1080 and Y from 0 to below 1920"},
      {"1 press",
       "s.txt:1: expected \"press NAME\" with one control name, got 0 words after "
       "\"press\""},
      {"1 press play now",
       "s.txt:1: expected \"press NAME\" with one control name, got 2 words "
       "after \"press\""},
  };
  for (const auto& c : cases) {
    const auto parsed = parseInputScript(c.text, "s.txt", kScreen);
    // Exactly one error per case: a line is given up at its first fault, so a bad time brings no
    // second message about the action after it.
    ASSERT_EQ(parsed.errors.size(), 1u) << c.text;
    EXPECT_EQ(parsed.errors[0], c.error) << c.text;
  }
}

TEST(SimInputScript, EveryBadLineIsReportedAndGoodOnesStillCountForOrder) {
  const auto parsed =
      parseInputScript("1 press play\nbad\n3 tap 1 1\n2 tap 1 1\n4 press\n", "s.txt", kScreen);
  ASSERT_EQ(parsed.errors.size(), 3u);
  // rfind with position 0 can match only at the start of the text, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(parsed.errors[0].rfind("s.txt:2: ", 0), 0u);
  EXPECT_EQ(parsed.errors[1].rfind("s.txt:4: the time 2 is before the previous action's time 3", 0),
            0u);
  EXPECT_EQ(parsed.errors[2].rfind("s.txt:5: ", 0), 0u);
}

TEST(SimInputScript, TheScreenSizeBoundsTaps) {
  // The limits come from the size passed in, not from a fixed screen: 319 and 479 are just inside
  // here, while (540, 960), which kScreen accepts, is outside.
  const platform::Vec2 small{320.0f, 480.0f};
  EXPECT_TRUE(parseInputScript("1 tap 319 479", "s.txt", small).errors.empty());
  const auto parsed = parseInputScript("1 tap 540 960", "s.txt", small);
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0],
            "s.txt:1: the point (540, 960) is outside the screen: expected X from 0 to below 320 "
            "and Y from 0 to below 480");
}

TEST(SimInputScript, ATapJustInsideTheScreenInFloatsIsKept) {
  // Floats near 1080 are about 0.000122 apart. 1079.9999 is nearer to 1079.99988 than to 1080 and
  // stays inside, while 1079.99999, refused in the test of bad lines, rounds up to 1080.
  const auto parsed = parseInputScript("1 tap 1079.9999 1919.9", "s.txt", kScreen);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  EXPECT_LT(parsed.script.actions[0].position.x, 1080.0f);
  EXPECT_LT(parsed.script.actions[0].position.y, 1920.0f);
}

TEST(SimInputScript, BytesThatAreNotTextAreEscapedAndLongWordsCutShort) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Words from the script are shown between quotes, so quotes and backslashes in them get a
  // backslash, and control or broken bytes become \x and two hex digits. The first text needs its
  // length of 7 because it holds a NUL. The last case has a word of 101 characters, of which 40
  // are shown, with the note about the cut outside the quotes.
  const Case cases[] = {
      {std::string("\x01\xff\x00z press play", 7),
       "s.txt:1: expected a time in seconds (a number of at least 0) to start the line, got "
       "\"\\x01\\xff\\x00z\""},
      {"1 \x1b[2Jhop",
       "s.txt:1: expected the action \"tap\", \"press\" or \"call\" after the time, "
       "got \"\\x1b[2Jhop\""},
      // Text in UTF-8 stays as it is; a broken sequence and a C1 control byte do not.
      {"1 h\xc3\xa9 \xc3 \xc2\x85",
       "s.txt:1: expected the action \"tap\", \"press\" or \"call\" "
       "after the time, got \"h\xc3\xa9\""},
      {"1 tap \xc3 \xc2\x85",
       "s.txt:1: expected \"tap X Y\" with X and Y numbers of pixels, got \"\\xc3\" "
       "\"\\xc2\\x85\""},
      {"1 say\"\\",
       "s.txt:1: expected the action \"tap\", \"press\" or \"call\" after the time, "
       "got \"say\\\"\\\\\""},
      {std::string(100, '7') + "x tap 1 1",
       "s.txt:1: expected a time in seconds (a number of at least 0) to start the line, got \"" +
           std::string(40, '7') + "\" (cut short)"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseInputScript(c.text, "s.txt", kScreen);
    ASSERT_EQ(parsed.errors.size(), 1u) << c.text;
    EXPECT_EQ(parsed.errors[0], c.error) << c.text;
  }
}

TEST(SimInputScript, AfterTwentyBadLinesTheRestAreOnlyCounted) {
  std::string text = "1 press play\n";
  for (int i = 0; i < 250; ++i) text += "garbage\n";
  const auto parsed = parseInputScript(text, "s.txt", kScreen);
  ASSERT_EQ(parsed.errors.size(), shared::kMaxScriptErrorsShown + 1);
  EXPECT_EQ(parsed.errors[0].rfind("s.txt:2: ", 0), 0u);
  EXPECT_EQ(parsed.errors[19].rfind("s.txt:21: ", 0), 0u);
  EXPECT_EQ(parsed.errors[20],
            "s.txt: 230 more bad lines not shown (250 in all); is it an input script?");
  // Exactly twenty: no count line.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "garbage\n";
  // The count line appears only when something is left out, so the twentieth bad line must not
  // bring it on.
  EXPECT_EQ(parseInputScript(twenty, "s.txt", kScreen).errors.size(), 20u);
}

TEST(SimInputScript, CallsNameARegisteredMethodAndItsArgument) {
  // Calls are looked up among the registered types while the script is parsed, so this must come
  // first; without it LevelManager would be an unknown component type. Each test that parses valid
  // type names registers them itself and so can be run alone.
  game::registerGameTypes();
  const auto parsed = parseInputScript(
      "1 call levels LevelManager.Loadlevel true\n"
      "2 call game Gamemanager.Gamewin\n"
      "3 call player TouchToShoot.shootit # a comment\n",
      "s.txt", kScreen);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  const auto& a = parsed.script.actions;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].kind, ScriptAction::Kind::Call);
  EXPECT_EQ(a[0].object, "levels");
  EXPECT_EQ(a[0].callText(), "LevelManager.Loadlevel");
  // This has to be an assertion that ends the test, since std::get throws when the variant holds
  // another type.
  ASSERT_TRUE(std::holds_alternative<bool>(a[0].arg));
  EXPECT_TRUE(std::get<bool>(a[0].arg));
  EXPECT_EQ(a[1].callText(), "Gamemanager.Gamewin");
  // A method without an argument leaves the variant at monostate, which keeps "no argument" apart
  // from the argument false.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(a[1].arg));
  EXPECT_EQ(a[2].object, "player");
}

TEST(SimInputScript, BadCallsAreRefusedWithWhatWasExpected) {
  game::registerGameTypes();
  struct Case {
    std::string text;
    std::string error;
  };
  // The cases follow a call from the outside in: the number of words, the form Type.method with
  // something after the dot, the type, the method, then its argument. Names must match in case,
  // and a boolean must be written true or false, so 1 is refused.
  const Case cases[] = {
      {"1 call levels",
       "s.txt:1: expected \"call OBJECT Type.method\" (and the method's argument, if it takes "
       "one), got 1 word after \"call\""},
      {"1 call levels LevelManager.Loadlevel true now",
       "s.txt:1: expected \"call OBJECT Type.method\" (and the method's argument, if it takes "
       "one), got 4 words after \"call\""},
      {"1 call levels Loadlevel",
       "s.txt:1: expected the method as \"Type.method\" (like LevelManager.Loadlevel), got "
       "\"Loadlevel\""},
      {"1 call levels LevelManager.",
       "s.txt:1: expected the method as \"Type.method\" (like "
       "LevelManager.Loadlevel), got \"LevelManager.\""},
      {"1 call levels Levelmanager.Loadlevel", "s.txt:1: unknown component type \"Levelmanager\""},
      {"1 call game Gamemanager.Win",
       "s.txt:1: Gamemanager has no method \"Win\" that may be called by name (it has: "
       "Startplaying Gamewin GameLose)"},
      {"1 call levels LevelManager.Loadlevel",
       "s.txt:1: LevelManager.Loadlevel needs an argument (true or false) after it"},
      {"1 call levels LevelManager.Loadlevel 1",
       "s.txt:1: LevelManager.Loadlevel needs an argument (true or false), got \"1\""},
      {"1 call game Gamemanager.Gamewin now",
       "s.txt:1: Gamemanager.Gamewin takes no argument, got \"now\""},
  };
  for (const auto& c : cases) {
    const auto parsed = parseInputScript(c.text, "s.txt", kScreen);
    ASSERT_EQ(parsed.errors.size(), 1u) << c.text;
    EXPECT_EQ(parsed.errors[0], c.error) << c.text;
  }
}

TEST(SimInputScript, CallsAreCheckedAgainstTheSceneObjects) {
  game::registerGameTypes();
  const auto scene = platform::loadSceneFile(std::string(TEST_SCENES_DIR) + "/sim_tiny.json");
  // All five lines name real types and methods with proper arguments, so parsing accepts them.
  // Whether the objects exist and have the component is a second step that needs the loaded scene.
  const auto parsed = parseInputScript(
      "1 call levels LevelManager.Loadlevel true\n"  // fine
      "2 call stop0 Gameevent.continueruning\n"      // fine: a child of a level
      "3 call lvels LevelManager.Loadlevel true\n"   // no such object
      "4 call game LevelManager.Loadlevel false\n"   // the object has no LevelManager
      "5 call bullet Gamemanager.Gamewin\n",         // a template is no scene object
      "s.txt", kScreen);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  const auto errors = shared::checkCallsAgainstScene(parsed.script, *scene);
  const std::string file = scene->file;
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "s.txt:3: no object \"lvels\" in the scene \"" + file + "\"");
  EXPECT_EQ(errors[1],
            "s.txt:4: the object \"game\" has no LevelManager, so LevelManager.Loadlevel cannot "
            "be called on it");
  EXPECT_EQ(errors[2], "s.txt:5: no object \"bullet\" in the scene \"" + file + "\"");
}

TEST(SimInputScript, AFolderIsNotAnInputScript) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  // On Linux a folder can usually be opened as a file stream and fails only when read, so without
  // a check of its own it could pass for an empty script.
  const auto parsed = shared::loadInputScript(dir, kScreen);
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0], dir + ": is a folder, not an input script");
}

TEST(SimInputScript, AMissingFileIsOneError) {
  const auto parsed = shared::loadInputScript("/nonexistent/dir/script.txt", kScreen);
  ASSERT_EQ(parsed.errors.size(), 1u);
  // No line was read, so the message has the path alone, with no line number after it.
  EXPECT_EQ(parsed.errors[0], "/nonexistent/dir/script.txt: the input script cannot be opened");
}

}  // namespace
