// The scene checker: everything the loader refuses in a scene file (errors), and what it accepts
// but would leave a level unplayable or a piece of it unused (warnings), one line each.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_description.h"

namespace sim {

struct SceneReport {
  std::vector<std::string> errors;    // "error: FILE: ..."
  std::vector<std::string> warnings;  // "warning: FILE: object \"id\": ..."
};

// The warnings about a scene the loader accepted.
[[nodiscard]] std::vector<std::string> sceneWarnings(
    const std::shared_ptr<const platform::SceneDescription>& scene);
// Loads the file and checks it, with the model files its looks name; a scene the loader refuses
// gets no warnings.
[[nodiscard]] SceneReport checkSceneFile(const std::string& path);
// The same for a scene given as text, named `file` in the lines.
[[nodiscard]] SceneReport checkSceneText(std::string_view text, const std::string& file);

// `--check FILE`: prints the report and a closing count to `out`; 0 without errors, 1 with.
[[nodiscard]] int runSceneCheck(const std::string& path, std::ostream& out);

}  // namespace sim
