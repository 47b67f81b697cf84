// Input scripts: the lines a script may hold, and every bad line refused with its number and
// what was expected there.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/input_script.h"

using sim::parseInputScript;
using sim::ScriptAction;

namespace {

const platform::Vec2 kScreen{1080.0f, 1920.0f};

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
  EXPECT_DOUBLE_EQ(a[4].time, 10.0);
  EXPECT_EQ(a[4].control, "next");
  EXPECT_EQ(a[4].line, 7);
  EXPECT_EQ(parsed.script.file, "s.txt");
}

TEST(SimInputScript, AnEmptyScriptHasNoActions) {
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
      {"3", "s.txt:1: expected an action after the time: \"tap X Y\" or \"press NAME\""},
      {"3 # tap 1 2", "s.txt:1: expected an action after the time: \"tap X Y\" or \"press NAME\""},
      {"1 jump 3 4",
       "s.txt:1: expected the action \"tap\" or \"press\" after the time, got "
       "\"jump\""},
      {"1 TAP 3 4",
       "s.txt:1: expected the action \"tap\" or \"press\" after the time, got "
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
    ASSERT_EQ(parsed.errors.size(), 1u) << c.text;
    EXPECT_EQ(parsed.errors[0], c.error) << c.text;
  }
}

TEST(SimInputScript, EveryBadLineIsReportedAndGoodOnesStillCountForOrder) {
  const auto parsed =
      parseInputScript("1 press play\nbad\n3 tap 1 1\n2 tap 1 1\n4 press\n", "s.txt", kScreen);
  ASSERT_EQ(parsed.errors.size(), 3u);
  EXPECT_EQ(parsed.errors[0].rfind("s.txt:2: ", 0), 0u);
  EXPECT_EQ(parsed.errors[1].rfind("s.txt:4: the time 2 is before the previous action's time 3", 0),
            0u);
  EXPECT_EQ(parsed.errors[2].rfind("s.txt:5: ", 0), 0u);
}

TEST(SimInputScript, TheScreenSizeBoundsTaps) {
  const platform::Vec2 small{320.0f, 480.0f};
  EXPECT_TRUE(parseInputScript("1 tap 319 479", "s.txt", small).errors.empty());
  const auto parsed = parseInputScript("1 tap 540 960", "s.txt", small);
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0],
            "s.txt:1: the point (540, 960) is outside the screen: expected X from 0 to below 320 "
            "and Y from 0 to below 480");
}

TEST(SimInputScript, AMissingFileIsOneError) {
  const auto parsed = sim::loadInputScript("/nonexistent/dir/script.txt", kScreen);
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0], "/nonexistent/dir/script.txt: the input script cannot be opened");
}

}  // namespace
