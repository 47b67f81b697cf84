// The kinds of piece that stand beside a road (scenery_layout.h places them, scenery_meshes.h
// shapes them); each kind is one instanced draw.
#pragma once

#include <cstddef>

namespace render {

enum class SceneryKind { Tree = 0, Rock = 1, Bush = 2, Fence = 3 };
inline constexpr std::size_t kSceneryKinds = 4;

}  // namespace render
