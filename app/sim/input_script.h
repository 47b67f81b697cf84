// Input scripts: what a person would do, written down with simulated times, one action a line:
//   1.25 tap 540 960     lift a finger at pixel (540, 960) at 1.25 s
//   0.5 press play       press the control named "play" (at its centre)
//   # a comment; blank lines are ignored
// A script is read whole before a run starts, and every bad line is refused with its number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace sim {

struct ScriptAction {
  enum class Kind { Tap, Press };
  double time = 0.0;  // simulated seconds
  Kind kind = Kind::Tap;
  platform::Vec2 position{0.0f};  // Tap: pixels from the top left
  std::string control;            // Press: the control's name
  int line = 0;                   // in the script file, from 1
};

struct InputScript {
  std::string file;
  std::vector<ScriptAction> actions;  // in time order
};

struct ParsedScript {
  InputScript script;
  std::vector<std::string> errors;  // "FILE:LINE: what was expected, got what"
};

// Taps must fall inside a screen of `screenSize` pixels.
[[nodiscard]] ParsedScript parseInputScript(std::string_view text, const std::string& file,
                                            platform::Vec2 screenSize);
// Reads the file first; a file that cannot be read is one error.
[[nodiscard]] ParsedScript loadInputScript(const std::string& path, platform::Vec2 screenSize);

}  // namespace sim
