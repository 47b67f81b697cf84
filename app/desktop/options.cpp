/*
 * Turns the argument list into Options in one pass and stops at the first bad argument.
 * parseOptions() deals with names, repeats and missing values, and applyValue() checks and stores
 * one value, returning an empty string for success or else the error line. Rules that involve
 * several options wait until the loop is over, so the order of the options does not matter.
 */
#include "app/desktop/options.h"

#include <charconv>
#include <set>
#include <string_view>

#include "app/shared/option_text.h"

namespace desktop {

namespace {

using shared::parseWhole;
using shared::quoted;

// For "540x960" the x is at 3, so the two numbers are read from "540" and "960". Options change
// only after both have passed, so a refused value leaves the size as it was.
std::string applyScreen(Options& o, const std::string& value) {
  const std::string expected = "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to " +
                               std::to_string(kMaxScreenSide) + " (like 540x960), got " +
                               quoted(value);
  const auto x = value.find('x');
  if (x == std::string::npos) return expected;
  int w = 0, h = 0;
  // With nothing after the x, substr gets a start equal to the length, which is allowed and gives
  // an empty view.
  if (!parseWhole(std::string_view(value).substr(0, x), w) ||
      !parseWhole(std::string_view(value).substr(x + 1), h) || w < 1 || h < 1 ||
      w > kMaxScreenSide || h > kMaxScreenSide) {
    return expected;
  }
  o.width = w;
  o.height = h;
  o.screenGiven = true;
  return {};
}

std::string applyValue(Options& o, std::string_view name, const std::string& value) {
  if (name == "--screenshot") {
    o.screenshot = value;
  } else if (name == "--frames") {
    int n = 0;
    if (!parseWhole(value, n) || n < 1 || n > kMaxFrames) {
      return "--frames: expected a whole number of frames from 1 to " + std::to_string(kMaxFrames) +
             ", got " + quoted(value);
    }
    o.frames = n;
  } else if (name == "--input") {
    o.input = value;
  } else if (name == "--scene") {
    o.scene = value;
  } else if (name == "--settings") {
    o.settings = value;
  } else if (name == "--seed") {
    std::uint64_t seed = 0;
    if (!parseWhole(value, seed)) {
      return "--seed: expected a whole number from 0 to 18446744073709551615, got " + quoted(value);
    }
    o.seed = seed;
  } else if (name == "--screen") {
    return applyScreen(o, value);
  }
  // A name listed in kValueOptions but without a branch above would end up here, and its value
  // would be dropped without a message.
  return {};
}

// Options that take exactly one value. parseOptions() refuses other names except the two help
// ones, so a new option needs an entry here as well as a branch in applyValue().
const std::set<std::string_view> kValueOptions = {"--screenshot", "--frames", "--input", "--scene",
                                                  "--settings",   "--seed",   "--screen"};

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  Options o;
  std::set<std::string> seen;
  bool help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // The scan goes on after a help request, so a bad option later in the list is still refused.
      help = true;
      continue;
    }
    if (kValueOptions.count(arg) == 0) {
      return {std::nullopt, "unknown option " + quoted(arg) + " (see --help)"};
    }
    // insert() reports false when the name is already in the set, which catches the repeat before
    // its value is read.
    if (!seen.insert(arg).second) return {std::nullopt, arg + ": given more than once"};
    if (i + 1 >= args.size()) return {std::nullopt, arg + ": a value must follow it"};
    // The next argument is taken as the value whatever it looks like: "--input --seed" names a
    // file called "--seed".
    const std::string error = applyValue(o, arg, args[++i]);
    if (!error.empty()) return {std::nullopt, error};
  }
  // Comes before the check on --frames, so asking for help with an incomplete screenshot command
  // still shows the help.
  if (help) {
    o.mode = Mode::Help;
    return {o, {}};
  }
  // --frames without --screenshot is valid and leaves the mode at Window.
  if (o.screenshot) {
    if (!o.frames) {
      return {std::nullopt,
              "--screenshot needs --frames N: the number of frames to render before the picture "
              "is taken"};
    }
    o.mode = Mode::Screenshot;
  }
  return {o, {}};
}

// The limits and defaults in this text are typed out, so a change to kMaxFrames or to a default in
// Options must be repeated here.
std::string usageText() {
  return R"(insect-desktop: Insect Runner in a window (OpenGL ES 3.0).

  insect-desktop [options]                              play in a window
  insect-desktop --screenshot FILE --frames N [options] render N frames off screen, save a PNG
  insect-desktop --map LEVEL FILE [--scene FILE]        a level drawn from above, labelled, as a
                                                        PNG (see docs/levels.md)

Options:
  --screenshot FILE  save the last of the --frames frames as a PNG, with no window on screen
  --frames N         frames to render (1 to 1000000); in a window, close it after N frames
  --input FILE       an input script of taps, presses and calls (see docs/sim.md); its taps
                     are pixels of the --screen size
  --scene FILE       the scene to play (default: assets/game.json)
  --settings FILE    where the completed levels are stored (default: settings.json in the data
                     folder for a window; in memory for a screenshot)
  --seed N           seed of the game's random numbers (default 1)
  --screen WxH       the window's or the picture's size in pixels (default 540x960)
  --help             this text

In a window: click (the release of the left mouse button) to tap; Esc quits. The data folder is
$XDG_DATA_HOME/insect-runner, else ~/.local/share/insect-runner: settings.json holds the stored
counters, analytics.jsonl gets one JSON line per analytics call.
Every frame advances the game by 1/60 s; a screenshot run is the same picture every time.
)";
}

}  // namespace desktop
