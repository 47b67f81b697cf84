// The scene check's look at model files: every model a look names ("model", "particleModel") is
// read as the renderer reads it, and a character's (an object with an Animator) must have the
// joints and clips the game plays; a "part" must name a joint of the model above it. One error
// line per fault, naming the object.
#pragma once

#include <string>
#include <vector>

#include "platform/scene_description.h"

namespace sim {

// Model files are found relative to `assetsDir` (the scene file's folder).
[[nodiscard]] std::vector<std::string> modelErrors(const platform::SceneDescription& scene,
                                                   const std::string& assetsDir);

}  // namespace sim
