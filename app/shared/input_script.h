// Input scripts: what a person (or a test) would do, written down with simulated times, one
// action a line:
//   1.25 tap 540 960                   lift a finger at pixel (540, 960) at 1.25 s
//   0.5 press play                     press the control named "play" (at its centre)
//   3 call levels LevelManager.Loadlevel false  call a registered method by name, no finger
//   # a comment; blank lines are ignored
// A script is read whole before a run starts, and every bad line is refused with its number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene_description.h"
#include "platform/type_registry.h"

namespace shared {

struct ScriptAction {
  enum class Kind { Tap, Press, Call };
  double time = 0.0;  // simulated seconds
  Kind kind = Kind::Tap;
  platform::Vec2 position{0.0f};  // Tap: pixels from the top left
  std::string control;            // Press: the control's name
  // Call: the object's id, the component type and method (from the type registry), its argument.
  std::string object;
  const platform::TypeInfo* type = nullptr;
  const platform::MethodInfo* method = nullptr;
  platform::CallArg arg;
  int line = 0;  // in the script file, from 1

  [[nodiscard]] std::string callText() const;  // "Type.method"
};

struct InputScript {
  std::string file;
  std::vector<ScriptAction> actions;  // in time order
};

// A binary file given as a script would make one error a line: after this many, the rest are
// only counted.
inline constexpr std::size_t kMaxScriptErrorsShown = 20;
// Larger than this, a file is not an input script (and /dev/zero is not read for ever).
inline constexpr std::size_t kMaxScriptBytes = 16u << 20;

struct ParsedScript {
  InputScript script;
  std::vector<std::string> errors;  // "FILE:LINE: what was expected, got what"
};

// Taps must fall inside a screen of `screenSize` pixels. `call` actions name types and methods
// of the global type registry, so the game's types must be registered first.
[[nodiscard]] ParsedScript parseInputScript(std::string_view text, const std::string& file,
                                            platform::Vec2 screenSize);
// Reads the file first; a file that cannot be read (or a folder) is one error.
[[nodiscard]] ParsedScript loadInputScript(const std::string& path, platform::Vec2 screenSize);

// The script's `call` actions against the scene: each names an object id of the scene that has a
// component of the type. One error per action that does not.
[[nodiscard]] std::vector<std::string> checkCallsAgainstScene(
    const InputScript& script, const platform::SceneDescription& scene);

}  // namespace shared
