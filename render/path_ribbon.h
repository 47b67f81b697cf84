// PathRibbon: the flat strip the character runs on, laid along a spline's sampled curve, a little
// above the curve so that it never fights the ground for depth. u runs across the strip (0 on the
// left, 1 on the right), v is the distance along it in world units.
#pragma once

#include <vector>

#include "platform/math.h"
#include "render/mesh_builder.h"

namespace render {

// How high above its curve the strip lies.
inline constexpr float kRibbonLift = 0.02f;

// Two vertices per sample; samples closer together than a millimetre are merged. Fewer than two
// distinct samples make an empty mesh. With a lead-in the strip starts that far before the
// curve's first point, straight on in its first direction, so that the road does not end just
// behind a runner standing at its start.
[[nodiscard]] MeshData buildPathRibbon(const std::vector<platform::Vec3>& samples, float width,
                                       float leadIn = 0.0f);

}  // namespace render
