/*
 * Turns the argument list into an Options value or a single error message. parseOptions looks each
 * name up in a static table, whose entries say whether a value follows and hold the function that
 * checks and stores it; an empty string from that function means success. Rules that involve
 * several options are tested after the loop, when every name is in `seen`, so they do not depend
 * on the order of the arguments. The first error ends the parse, and the caller then gets no
 * options at all.
 */
#include "app/sim/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <set>
#include <string_view>

#include "app/sim/option_text.h"

namespace sim {

namespace {

// What each option does with its value; returns an error message, or an empty one.
using Apply = std::function<std::string(Options&, const std::string&)>;

// An option that takes no value still has its `apply` called, with an empty text.
struct OptionSpec {
  std::string_view name;
  bool takesValue;
  Apply apply;
};

// Both ends of the range are allowed, and `out` is written only on success, so a refused value
// leaves it as it was. `what` fills the middle of the message: "--fps 0" reports "--fps: expected
// a whole number of frames per second from 1 to", then the limit.
std::string wholeInRange(const std::string& option, const std::string& value, const char* what,
                         int low, int high, int& out) {
  int n = 0;
  if (!parseWhole(value, n) || n < low || n > high) {
    return option + ": expected " + what + " from " + std::to_string(low) + " to " +
           std::to_string(high) + ", got " + quoted(value);
  }
  out = n;
  return {};
}

std::string applyScreen(Options& o, const std::string& value) {
  // Built up front because each refusal below returns the same message.
  const std::string expected = "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to " +
                               std::to_string(kMaxScreenSide) + " (like 1080x1920), got " +
                               quoted(value);
  // Splits at the first 'x', so "1080x1920" gives 1080 and 1920. Both sides are checked before
  // either is stored.
  const auto x = value.find('x');
  if (x == std::string::npos) return expected;
  int w = 0;
  int h = 0;
  if (!parseWhole(std::string_view(value).substr(0, x), w) ||
      !parseWhole(std::string_view(value).substr(x + 1), h)) {
    return expected;
  }
  if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) return expected;
  o.screenWidth = w;
  o.screenHeight = h;
  return {};
}

std::string applySeconds(Options& o, const std::string& value) {
  double s = 0.0;
  // Written as !(s > 0.0) rather than s <= 0.0 so that a NaN, which fails every comparison, would
  // be refused too.
  if (!parseDecimal(value, s) || !(s > 0.0) || s > kMaxSeconds) {
    return "--seconds: expected a number of simulated seconds above 0 and at most " +
           std::to_string(static_cast<long long>(kMaxSeconds)) + ", got " + quoted(value);
  }
  o.seconds = s;
  return {};
}

std::string applySeed(Options& o, const std::string& value) {
  // The message below gives the largest value this type holds, 2^64 - 1; a change of type must
  // change it too.
  std::uint64_t seed = 0;
  if (!parseWhole(value, seed)) {
    return "--seed: expected a whole number from 0 to 18446744073709551615, got " + quoted(value);
  }
  o.seed = seed;
  return {};
}

// Flags are only switched on, so naming a kind twice changes nothing. Kinds before a bad one are
// already set when the error returns, but parseOptions then drops the whole Options.
std::string applyTraceEvents(Options& o, const std::string& value) {
  const std::string expected =
      "--trace-events: expected a comma-separated list of motion, collider, invoke, state";
  if (value.empty()) return expected + ", got an empty text";
  std::size_t begin = 0;
  // With <=, a trailing comma gives one last empty kind, which is refused. For "motion," the size
  // is 7 and begin becomes 7, so the loop runs again on ""; for "motion" the size is 6 and begin
  // becomes 7, which ends it.
  while (begin <= value.size()) {
    // find() gives npos after the last comma; min turns that into the end of the text, so the last
    // kind needs no comma.
    const std::size_t comma = std::min(value.find(',', begin), value.size());
    const std::string kind = value.substr(begin, comma - begin);
    if (kind == "motion") {
      o.traceMotion = true;
    } else if (kind == "collider") {
      o.traceCollider = true;
    } else if (kind == "invoke") {
      o.traceInvoke = true;
    } else if (kind == "state") {
      o.traceState = true;
    } else {
      return expected + ", got " + quoted(kind) + " in " + quoted(value);
    }
    begin = comma + 1;
  }
  return {};
}

// Only an empty text is refused; whether the file exists or can be opened is not tested here.
std::string nonEmptyFile(const std::string& option, const std::string& value) {
  if (value.empty()) return option + ": expected a file name, got an empty text";
  return {};
}

// "7" or "3-12": levels as the player counts them, from 1.
std::string applyReportLevels(Options& o, const std::string& value) {
  const std::string expected =
      "--report-levels: expected a level number or a range FIRST-LAST of level numbers from 1 "
      "(like 3 or 1-10), got " +
      quoted(value);
  // A lone number is a range of one level: "7" gives 7 and 7, while "3-12" gives 3 and 12.
  const auto dash = value.find('-');
  int first = 0;
  int last = 0;
  if (dash == std::string::npos) {
    if (!parseWhole(value, first)) return expected;
    last = first;
  } else if (!parseWhole(std::string_view(value).substr(0, dash), first) ||
             !parseWhole(std::string_view(value).substr(dash + 1), last)) {
    return expected;
  }
  // A backward range such as "10-3" is refused. With first at least 1 and last not below it, last
  // needs no lower test of its own.
  if (first < 1 || last < first || last > kMaxLevels) return expected;
  o.reportFirstLevel = first;
  o.reportLastLevel = last;
  return {};
}

// The table is built on the first call and kept until the program ends, so the pointers
// findOption() returns into it stay valid. A new option needs an entry here and, where it clashes
// with others, a place in the checks after the parse loop.
const std::vector<OptionSpec>& optionTable() {
  static const std::vector<OptionSpec> table = {
      {"--scene", true,
       [](Options& o, const std::string& v) {
         // An empty name is stored as well, but the error returned next makes parseOptions give
         // back no options.
         o.scene = v;
         return nonEmptyFile("--scene", v);
       }},
      {"--settings", true,
       [](Options& o, const std::string& v) {
         o.settings = v;
         return nonEmptyFile("--settings", v);
       }},
      {"--seed", true, applySeed},
      {"--fps", true,
       [](Options& o, const std::string& v) {
         return wholeInRange("--fps", v, "a whole number of frames per second", 1, kMaxFps, o.fps);
       }},
      {"--screen", true, applyScreen},
      {"--input", true,
       [](Options& o, const std::string& v) {
         o.input = v;
         return nonEmptyFile("--input", v);
       }},
      {"--autoplay", false,
       [](Options& o, const std::string&) {
         o.autoplay = true;
         return std::string();
       }},
      {"--levels", true,
       [](Options& o, const std::string& v) {
         // Read into a local first, so that o.levels is touched only by a value in range.
         int n = 0;
         std::string e =
             wholeInRange("--levels", v, "a whole number of level results", 1, kMaxLevels, n);
         if (e.empty()) o.levels = n;
         return e;
       }},
      {"--seconds", true, applySeconds},
      {"--trace", true,
       [](Options& o, const std::string& v) {
         o.trace = v;
         return nonEmptyFile("--trace", v);
       }},
      {"--trace-events", true, applyTraceEvents},
      {"--motion-every", true,
       [](Options& o, const std::string& v) {
         return wholeInRange("--motion-every", v, "a whole number of frames", 1, kMaxMotionEvery,
                             o.motionEvery);
       }},
      {"--quiet", false,
       [](Options& o, const std::string&) {
         o.quiet = true;
         return std::string();
       }},
      {"--report", true,
       [](Options& o, const std::string& v) {
         o.mode = Mode::Report;
         o.report = v;
         return nonEmptyFile("--report", v);
       }},
      {"--seeds", true,
       [](Options& o, const std::string& v) {
         return wholeInRange("--seeds", v, "a whole number of seeds per level", 1, kMaxSeeds,
                             o.seeds);
       }},
      {"--report-levels", true, applyReportLevels},
      {"--report-from", true,
       [](Options& o, const std::string& v) {
         o.reportFrom = v;
         return nonEmptyFile("--report-from", v);
       }},
      {"--jobs", true,
       [](Options& o, const std::string& v) {
         int n = 0;
         std::string e =
             wholeInRange("--jobs", v, "a whole number of worker processes", 1, kMaxJobs, n);
         if (e.empty()) o.jobs = n;
         return e;
       }},
      {"--check", true,
       [](Options& o, const std::string& v) {
         // The later of --report and --check sets the mode, and the pair is refused either way:
         // with --check last by the test for other options in parseOptions, with --report last by
         // reportOptionsError().
         o.mode = Mode::Check;
         o.checkFile = v;
         return nonEmptyFile("--check", v);
       }},
  };
  return table;
}

// Names must match whole, so "--seed=7" finds nothing and ends up as an unknown option. Returns
// null when there is no match.
const OptionSpec* findOption(std::string_view name) {
  for (const auto& option : optionTable()) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The report plays its own runs: the options of a single run have no place beside it.
std::string reportOptionsError(const Options& o, const std::set<std::string, std::less<>>& seen) {
  if (!o.report) {
    // These four only shape a report, so without one they are refused rather than silently
    // ignored.
    for (const char* only : {"--seeds", "--report-levels", "--report-from", "--jobs"}) {
      if (seen.count(only) != 0) return std::string(only) + " belongs to --report FILE";
    }
    return {};
  }
  // --trace-events and --motion-every are not listed, since they are refused later anyway: the
  // first needs --trace, which is barred here, and the second needs motion from the first.
  for (const char* other : {"--check", "--input", "--autoplay", "--levels", "--seconds", "--trace",
                            "--settings", "--quiet"}) {
    if (seen.count(other) != 0) {
      return std::string(other) +
             " cannot be used with --report: the report plays each level with the bot from a "
             "fresh start";
    }
  }
  if (o.reportFrom) {
    for (const char* other : {"--seeds", "--report-levels", "--scene", "--jobs", "--seed"}) {
      if (seen.count(other) != 0) {
        return std::string(other) + " cannot be used with --report-from: the runs come from " +
               "the report read";
      }
    }
    // Leaves before the test for --seeds, which is required for new runs but barred in this form.
    return {};
  }
  if (seen.count("--seeds") == 0) {
    return "--report: --seeds N must say how many seeds each level is played with";
  }
  return {};
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  // Help is looked for in all arguments before anything is parsed, so it wins over any error. That
  // holds even where a value is expected: "--scene -h" gives the usage text.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      Options o;
      o.mode = Mode::Help;
      return {o, {}};
    }
  }
  Options o;
  std::set<std::string, std::less<>> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    const OptionSpec* option = findOption(name);
    if (option == nullptr) {
      // The two messages part a mistyped option from a stray value, such as the second name in
      // "--scene a.json b.json".
      if (name.rfind("--", 0) == 0) {
        return {std::nullopt, "unknown option " + quoted(name) + " (see --help)"};
      }
      return {std::nullopt, "unexpected argument " + quoted(name) +
                                "; every value follows the option it belongs to (see --help)"};
    }
    // insert() reports false for a name already there, so "--seed 1 --seed 2" is refused instead
    // of the last one winning.
    if (!seen.insert(name).second) return {std::nullopt, name + " is given more than once"};
    std::string value;
    if (option->takesValue) {
      if (i + 1 >= args.size()) return {std::nullopt, name + ": a value must follow it"};
      // The next argument is taken whatever it looks like, so "--trace --quiet" traces to a file
      // named "--quiet". Moving i on keeps the value from being read as an option name.
      value = args[++i];
    }
    if (std::string error = option->apply(o, value); !error.empty()) return {std::nullopt, error};
  }
  // `seen` holds option names without their values, so --check with its file counts as 1.
  if (o.mode == Mode::Check && seen.size() > 1) {
    return {std::nullopt, "--check FILE takes no other options"};
  }
  if (std::string error = reportOptionsError(o, seen); !error.empty()) return {std::nullopt, error};
  // Each kind that --trace-events can name must appear here, or it would be accepted without a
  // trace to write to.
  const bool anyDetail = o.traceMotion || o.traceCollider || o.traceInvoke || o.traceState;
  if (anyDetail && !o.trace) {
    return {std::nullopt, "--trace-events adds events to a trace: give --trace FILE too"};
  }
  // Asks `seen` because the value alone cannot tell: "--motion-every 10" stores the same number as
  // the default.
  if (seen.count("--motion-every") != 0 && !o.traceMotion) {
    return {std::nullopt,
            "--motion-every sets how often motion is sampled: give --trace-events "
            "motion too"};
  }
  if (o.input && o.autoplay) {
    return {std::nullopt,
            "--input and --autoplay cannot be used together: a run is played either by a script "
            "or by the bot"};
  }
  return {o, {}};
}

// The ranges and defaults are typed into the text, not taken from the constants that parsing uses.
// A change to kMaxFps, for example, must be repeated in "1 to 1000" here.
std::string usageText() {
  return R"(usage: insect-sim [options]        run the game headless
       insect-sim --check FILE    check a scene file for errors and warnings
       insect-sim --report FILE.html --seeds N [--report-levels A-B] [--jobs N]
                                  the bot plays every level N times; a balance report
       insect-sim --report FILE.html --report-from FILE.json
                                  the page remade from a report's (or merged reports') JSON

options:
  --scene FILE      the scene to play (default: assets/game.json, else the shipped one)
  --settings FILE   the file of stored integers (default: in memory, all 0)
  --seed N          seed of the game's random numbers and of the bot (default 1)
  --fps N           frames per simulated second, a fixed step (default 60, 1 to 1000)
  --screen WxH      screen size in pixels (default 1080x1920)
  --input FILE      a script of timed taps, control presses and calls (see docs/sim.md)
  --autoplay        let the bot play, through the same input as a person
  --levels N        stop after N level results
  --seconds S       stop after S simulated seconds
  --trace FILE      write every recorded event as JSON lines ("-": standard output)
  --trace-events K  also trace these kinds, comma-separated: motion (positions of moving
                    objects), collider (enables), invoke (delayed calls), state (startplay,
                    the current stop)
  --motion-every N  frames between motion samples (default 10)
  --quiet           print only the totals line
  --report FILE     write the balance report page there, and its JSON beside it
  --seeds N         with --report: seeds per level (from --seed on), 1 to 1000000
  --report-levels L with --report: only level L, or levels A-B (as the player counts them)
  --report-from F   with --report: the runs of a report's JSON instead of new runs
  --jobs N          with --report: worker processes (default: one per core)
  --help            print this text
)";
}

}  // namespace sim
