// SceneryMeshes: the unit pieces that stand beside the road, one mesh per kind so that each kind
// is one instanced draw: a round-crowned tree, a rock, a bush, a fence section (3 units long along
// its z). Feet on y = 0; sizes at scale 1 match sceneryRadius/sceneryHeight (scenery_layout.h).
#pragma once

#include "render/mesh_builder.h"
#include "render/scenery_layout.h"

namespace render {

// A vertex's u is its tone: 1 takes the instance's colour, 0 its second colour (a tree's trunk).
[[nodiscard]] MeshData makeSceneryMesh(SceneryKind kind);

// The second colour of every piece: bark brown.
inline constexpr glm::vec3 kSceneryTrunkColor{0.4f, 0.27f, 0.16f};

}  // namespace render
