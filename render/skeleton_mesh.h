// SkeletonMesh: the bones a dead enemy leaves on the road, built in code as one mesh so that a
// skeleton is a single draw: a skull propped up towards the camera with dark eye sockets, a spine
// and rib cage, a pelvis, and cartoon bones (a knob at each end) for the arms and legs, lying on
// its back on y = 0 with the feet towards +z, at a grown-up's size (about 1.9 units long).
#pragma once

#include "platform/math.h"
#include "render/mesh_builder.h"

namespace render {

// Each vertex's u is its tone: 1 for bone (the look's colour), 0 for the dark of the sockets
// (the lit shader's two-tone pattern mixes between the two).
[[nodiscard]] MeshData makeSkeleton();

// The largest distance of the mesh from its origin along each axis (its bounds, taken both ways).
[[nodiscard]] glm::vec3 skeletonHalfExtent();

}  // namespace render
