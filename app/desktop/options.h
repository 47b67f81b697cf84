// The desktop front end's command line: play in a window, or render a fixed number of frames
// off screen and save the last one as a PNG (for docs and tests). Every option is checked here,
// before a window opens, and a bad one is refused with one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

enum class Mode { Window, Screenshot, Help };

struct Options {
  Mode mode = Mode::Window;
  std::optional<std::string> screenshot;  // --screenshot FILE (a PNG)
  std::optional<int> frames;              // --frames N: frames to render, then stop
  std::optional<std::string> input;       // --input FILE: an input script, as insect-sim reads
  std::optional<std::string> scene;       // --scene FILE; none: the shipped scene
  // --settings FILE; none: the user's data folder in a window, in memory for a screenshot (so a
  // screenshot never depends on, or changes, anyone's progress).
  std::optional<std::string> settings;
  std::uint64_t seed = 1;
  int width = 540;  // --screen WxH: the window's or the screenshot's size in pixels
  int height = 960;
  bool screenGiven = false;
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // the one line that says what is wrong
};

// `args` excludes the program name.
[[nodiscard]] ParsedOptions parseOptions(const std::vector<std::string>& args);

[[nodiscard]] std::string usageText();

inline constexpr int kMaxFrames = 1000000;
inline constexpr int kMaxScreenSide = 8192;

}  // namespace desktop
