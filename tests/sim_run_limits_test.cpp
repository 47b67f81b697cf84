// When a run stops, from the options and what plays it: asked-for limits win; a script stops a
// grace period after its last action; the bot plays the scene's levels under a safety ceiling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sim/run_limits.h"

namespace {

// A parse failure is reported with the parser's own message; since EXPECT does not end the test,
// default options stand in for the missing ones.
sim::Options options(const std::vector<std::string>& args) {
  auto parsed = sim::parseOptions(args);
  EXPECT_TRUE(parsed.options) << parsed.error;
  return parsed.options.value_or(sim::Options{});
}

// Parse errors are dropped here. The text is passed in directly, so s.txt is only a name.
shared::InputScript script(const char* text) {
  return shared::parseInputScript(text, "s.txt", {1080.0f, 1920.0f}).script;
}

TEST(SimRunLimits, FromTheOptionsAndWhatPlays) {
  // The last action is at 8 s, so a 10 s grace period gives the 18 s expected below.
  const shared::InputScript eight = script("1 press play\n8 press retry\n");
  const shared::InputScript empty = script("# nothing\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const shared::InputScript* script;
    std::size_t sceneLevels;
    double seconds;
    // Empty means that no level limit is expected; it equals only another empty value.
    std::optional<std::size_t> levels;
    bool ceiling;
  };
  // The bot's ceiling is 600 s per level: 6 levels give 3600, --levels 20 gives 12000, and a scene
  // with 0 levels counts as one, giving 600. An explicit --seconds replaces that figure and clears
  // the ceiling flag.
  const Case cases[] = {
      {"a script: 10 s after its last action", {"--input", "s.txt"}, &eight, 6, 18.0, {}, false},
      {"an empty script", {"--input", "s.txt"}, &empty, 6, 10.0, {}, false},
      {"no input at all", {}, nullptr, 6, 10.0, {}, false},
      {"a script with --levels keeps its grace period",
       {"--input", "s.txt", "--levels", "2"},
       &eight,
       6,
       18.0,
       2,
       false},
      {"a script with --seconds",
       {"--input", "s.txt", "--seconds", "3.5"},
       &eight,
       6,
       3.5,
       {},
       false},
      {"the bot plays the scene's levels", {"--autoplay"}, nullptr, 6, 3600.0, 6, true},
      {"the bot with --levels", {"--autoplay", "--levels", "20"}, nullptr, 6, 12000.0, 20, true},
      {"the bot with --seconds only",
       {"--autoplay", "--seconds", "50"},
       nullptr,
       6,
       50.0,
       {},
       false},
      {"the bot with both",
       {"--autoplay", "--seconds", "50", "--levels", "2"},
       nullptr,
       6,
       50.0,
       2,
       false},
      {"the bot on a scene without levels", {"--autoplay"}, nullptr, 0, 600.0, 1, true},
  };
  for (const auto& c : cases) {
    const sim::RunLimits l = sim::runLimits(options(c.args), c.script, c.sceneLevels);
    EXPECT_DOUBLE_EQ(l.seconds, c.seconds) << c.what;
    EXPECT_EQ(l.levels, c.levels) << c.what;
    EXPECT_EQ(l.secondsAreASafetyCeiling, c.ceiling) << c.what;
  }
}

}  // namespace
