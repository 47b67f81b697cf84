// The simulator's command line: what each option sets, and the one message every bad command
// line gets (the binary turns a refused command line into exit code 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sim/options.h"

using sim::Mode;
using sim::Options;
using sim::parseOptions;

namespace {

// Feeds argument lists to parseOptions and compares what comes back with exact values or exact
// message text. A parse gives either options or an error, so tests of accepted lines assert that
// options is set before reading through it, while tests of refused lines check that it is unset
// and what the error says. Most command lines are written as one string and cut up by split; a
// test that needs an empty argument builds the vector itself.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t j = line.find(' ', i);
    const std::size_t end = j == std::string::npos ? line.size() : j;
    // Drops the empty pieces that extra spaces would give: in "a  b" the second search starts at 2
    // and finds the space at 2, so end equals i and nothing is pushed. An empty argument can't be
    // written this way.
    if (end > i) out.push_back(line.substr(i, end - i));
    // After the last word end is line.size(), so i becomes one more than that and the loop ends.
    i = end + 1;
  }
  return out;
}

TEST(SimOptions, DefaultsWithNoArguments) {
  const auto parsed = parseOptions({});
  // Stops the test here on a refusal, because the next line reads through options.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.mode, Mode::Run);
  // Unset, not an empty text: a caller can tell that no file was named.
  EXPECT_FALSE(o.scene);
  EXPECT_FALSE(o.settings);
  EXPECT_EQ(o.seed, 1u);
  EXPECT_EQ(o.fps, 60);
  EXPECT_EQ(o.screenWidth, 1080);
  EXPECT_EQ(o.screenHeight, 1920);
  EXPECT_FALSE(o.input);
  EXPECT_FALSE(o.autoplay);
  EXPECT_FALSE(o.levels);
  EXPECT_FALSE(o.seconds);
  EXPECT_FALSE(o.trace);
  EXPECT_FALSE(o.quiet);
}

TEST(SimOptions, EveryOptionSetsItsValue) {
  // --autoplay is left out because it is refused together with --input; ModesAndLimits covers it.
  const auto parsed = parseOptions(
      split("--scene s.json --settings st.json --seed 18446744073709551615 --fps 30 --screen "
            "720x1280 --input in.txt --levels 3 --seconds 12.5 --trace - --quiet"));
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.scene, "s.json");
  EXPECT_EQ(o.settings, "st.json");
  // 2^64 - 1, the largest seed accepted. A detour through a double or a signed 64-bit number would
  // lose it.
  EXPECT_EQ(o.seed, 18446744073709551615u);
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(o.screenWidth, 720);
  EXPECT_EQ(o.screenHeight, 1280);
  EXPECT_EQ(o.input, "in.txt");
  EXPECT_EQ(o.levels, 3);
  // An unset option becomes 0.0 here and fails the comparison, instead of an empty optional being
  // read.
  EXPECT_DOUBLE_EQ(o.seconds.value_or(0.0), 12.5);
  EXPECT_EQ(o.trace, "-");
  EXPECT_TRUE(o.quiet);
}

TEST(SimOptions, ModesAndLimits) {
  struct Case {
    std::string line;
    Mode mode;
  };
  // The last two lines sit on the ends of the accepted ranges, such as 1 and 1000 frames per
  // second; 0 and 1001 are among the refusals below. Only their acceptance and mode are checked.
  const Case cases[] = {
      {"--check scene.json", Mode::Check},
      {"--help", Mode::Help},
      {"--fps 0 --help", Mode::Help},  // help wins over anything else
      {"--autoplay", Mode::Run},
      {"--fps 1 --levels 1 --seconds 0.001", Mode::Run},
      {"--fps 1000 --levels 1000000 --seconds 1000000 --screen 16384x1", Mode::Run},
  };
  for (const auto& c : cases) {
    const auto parsed = parseOptions(split(c.line));
    ASSERT_TRUE(parsed.options) << c.line << ": " << parsed.error;
    EXPECT_EQ(parsed.options->mode, c.mode) << c.line;
  }
  // The file to check lands in checkFile, not in scene. Reading through options without a test is
  // fine here, as the loop above has already asserted that both lines parse.
  EXPECT_EQ(parseOptions(split("--check scene.json")).options->checkFile, "scene.json");
  EXPECT_TRUE(parseOptions(split("--autoplay")).options->autoplay);
}

TEST(SimOptions, RefusedCommandLinesSayWhatIsWrong) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Whole messages are compared, so a change of a range or a wording has to be made here too. The
  // seed 18446744073709551616 is one past the largest and must be refused, not wrapped to 0;
  // likewise -1 must not wrap to the largest.
  const Case cases[] = {
      {"--frames 3", "unknown option \"--frames\" (see --help)"},
      {"scene.json",
       "unexpected argument \"scene.json\"; every value follows the option it belongs to (see "
       "--help)"},
      {"--seed", "--seed: a value must follow it"},
      {"--autoplay --scene", "--scene: a value must follow it"},
      {"--fps 0", "--fps: expected a whole number of frames per second from 1 to 1000, got \"0\""},
      {"--fps 1001",
       "--fps: expected a whole number of frames per second from 1 to 1000, got \"1001\""},
      {"--fps 60.5",
       "--fps: expected a whole number of frames per second from 1 to 1000, got \"60.5\""},
      {"--fps -5",
       "--fps: expected a whole number of frames per second from 1 to 1000, got \"-5\""},
      {"--seed abc", "--seed: expected a whole number from 0 to 18446744073709551615, got \"abc\""},
      {"--seed -1", "--seed: expected a whole number from 0 to 18446744073709551615, got \"-1\""},
      {"--seed 18446744073709551616",
       "--seed: expected a whole number from 0 to 18446744073709551615, got "
       "\"18446744073709551616\""},
      {"--screen 0x5",
       "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (like 1080x1920), got "
       "\"0x5\""},
      {"--screen 1080",
       "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (like 1080x1920), got "
       "\"1080\""},
      {"--screen 1080x",
       "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (like 1080x1920), got "
       "\"1080x\""},
      {"--screen 16385x100",
       "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (like 1080x1920), got "
       "\"16385x100\""},
      {"--levels 0",
       "--levels: expected a whole number of level results from 1 to 1000000, got "
       "\"0\""},
      {"--seconds 0",
       "--seconds: expected a number of simulated seconds above 0 and at most 1000000, got "
       "\"0\""},
      {"--seconds -2",
       "--seconds: expected a number of simulated seconds above 0 and at most 1000000, got "
       "\"-2\""},
      {"--seconds inf",
       "--seconds: expected a number of simulated seconds above 0 and at most 1000000, got "
       "\"inf\""},
      {"--seconds nan",
       "--seconds: expected a number of simulated seconds above 0 and at most 1000000, got "
       "\"nan\""},
      {"--seconds 10s",
       "--seconds: expected a number of simulated seconds above 0 and at most 1000000, got "
       "\"10s\""},
      {"--input a.txt --autoplay",
       "--input and --autoplay cannot be used together: a run is played either by a script or "
       "by the bot"},
      {"--seed 1 --seed 2", "--seed is given more than once"},
      {"--check a.json --seed 2", "--check FILE takes no other options"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseOptions(split(c.line));
    EXPECT_FALSE(parsed.options) << c.line;
    EXPECT_EQ(parsed.error, c.message) << c.line;
  }
}

// An empty name is a value that was given, so its message differs from the one for an option with
// nothing after it.
TEST(SimOptions, EmptyFileNamesAreRefused) {
  for (const char* option : {"--scene", "--settings", "--input", "--trace", "--check"}) {
    const auto parsed = parseOptions({option, ""});
    EXPECT_FALSE(parsed.options) << option;
    EXPECT_EQ(parsed.error, std::string(option) + ": expected a file name, got an empty text");
  }
}

TEST(SimOptions, UsageNamesEveryOption) {
  const std::string usage = sim::usageText();
  // Kept by hand: a new option is checked only once it is added to this list.
  for (const char* option :
       {"--scene", "--settings", "--seed", "--fps", "--screen", "--input", "--autoplay", "--levels",
        "--seconds", "--trace", "--quiet", "--check", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
