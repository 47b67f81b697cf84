// ScenerySet: the scenery of one level's road, ready to draw: one list of instances per kind. The
// plan is read from the world once, when the scene is first drawn: the road's curve and its look's
// "scenery" densities, the ground, and from the level that the LevelManager pairs with that road,
// the places to keep clear (enemies, hostages, props) and the lines of sight from where the camera
// stands at each stop to the people there.
#pragma once

#include <array>
#include <vector>

#include "platform/world.h"
#include "render/draw_list.h"
#include "render/scenery_layout.h"

namespace platform {
class Spline;
}

namespace render {

struct ScenerySet {
  std::array<std::vector<MeshInstance>, kSceneryKinds> instances;
};

[[nodiscard]] SceneryPlan planScenery(platform::World& world, platform::Spline& road,
                                      const Look& look, float leadIn,
                                      const std::vector<GroundPatch>& ground);

[[nodiscard]] ScenerySet scenerySetOf(const std::vector<SceneryItem>& items);

}  // namespace render
