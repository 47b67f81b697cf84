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
  // By kind, in order along the road, with how far along it each stands.
  std::array<std::vector<MeshInstance>, kSceneryKinds> instances;
  std::array<std::vector<float>, kSceneryKinds> along;
  // The road on the ground, and how far along it each of its points is.
  std::vector<glm::vec2> road;
  std::vector<float> roadAlong;
};

// Scenery this far behind the camera's place along the road, or farther ahead, is not drawn
// (it is out of sight, or lost in the fog).
inline constexpr float kSceneryBehind = 20.0f;
inline constexpr float kSceneryAhead = 110.0f;

[[nodiscard]] SceneryPlan planScenery(platform::World& world, platform::Spline& road,
                                      const Look& look, float leadIn,
                                      const std::vector<GroundPatch>& ground);

// `items` as layOutScenery gives them; `plan` the one they were laid out from.
[[nodiscard]] ScenerySet scenerySetOf(const std::vector<SceneryItem>& items,
                                      const SceneryPlan& plan);

// The runs of each kind of `set` to draw for a camera at `eye`; allocates nothing.
[[nodiscard]] SceneryDraw sceneryInView(const ScenerySet& set, std::size_t index, glm::vec3 eye);

}  // namespace render
