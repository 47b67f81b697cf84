// The simulator's command line: what a run or a scene check is asked to do. Every option is
// checked here, so a run never starts from a command line it would have to guess about.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class Mode { Run, Check, Help, Report };

inline constexpr int kDefaultMotionEvery = 10;
inline constexpr int kMaxMotionEvery = 100000;

struct Options {
  Mode mode = Mode::Run;
  std::string checkFile;                // --check FILE
  std::optional<std::string> scene;     // --scene FILE; none: the shipped scene
  std::optional<std::string> settings;  // --settings FILE; none: in memory, all 0
  std::uint64_t seed = 1;
  int fps = 60;
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::optional<std::string> input;  // --input FILE, a script of taps and presses
  bool autoplay = false;
  std::optional<int> levels;         // stop after this many level results
  std::optional<double> seconds;     // stop after this many simulated seconds
  std::optional<std::string> trace;  // "-" is standard output
  // --trace-events: the kinds of detail events the trace also gets (none by default).
  bool traceMotion = false;
  bool traceCollider = false;
  bool traceInvoke = false;
  bool traceState = false;
  int motionEvery = kDefaultMotionEvery;  // --motion-every N: frames between motion samples
  bool quiet = false;
  // The balance report (--report FILE --seeds N [--report-levels A-B] [--jobs N]), or one
  // remade from a report's JSON (--report FILE --report-from JSON).
  std::optional<std::string> report;
  int seeds = 0;
  std::optional<int> reportFirstLevel;
  std::optional<int> reportLastLevel;
  std::optional<std::string> reportFrom;
  std::optional<int> jobs;
};

// The options, or the one message that says what is wrong with the command line.
struct ParsedOptions {
  std::optional<Options> options;
  std::string error;
};

// `args` excludes the program name.
[[nodiscard]] ParsedOptions parseOptions(const std::vector<std::string>& args);

// The text --help prints.
[[nodiscard]] std::string usageText();

// Limits of the numeric options, shared with the documentation and the tests.
inline constexpr int kMaxFps = 1000;
inline constexpr int kMaxScreenSide = 16384;
inline constexpr int kMaxLevels = 1000000;
inline constexpr double kMaxSeconds = 1000000.0;
inline constexpr int kMaxSeeds = 1000000;
inline constexpr int kMaxJobs = 1024;

}  // namespace sim
