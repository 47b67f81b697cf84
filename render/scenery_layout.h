// SceneryLayout: where the trees, rocks, bushes and fences beside a level's road stand, worked
// out from the road's curve alone with a seeded hash, so the same scene always looks the same.
// Everything stays off the road (and off any other stretch of it where the road bends back), on
// the ground, clear of the places the scene names (enemies, hostages, props), and out of the
// lines of sight from where the camera looks at each stop to the people there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "render/look.h"
#include "render/scenery_kind.h"

namespace render {

struct SceneryItem {
  SceneryKind kind;
  glm::vec3 position;  // the foot, on the ground
  float yaw;           // radians about y
  float scale;         // of the unit piece (scenery_meshes.h)
  glm::vec3 color;
  float along;  // how far along the road it stands beside
};

// A segment the camera looks along; nothing may stand in it.
struct SightLine {
  glm::vec3 from;
  glm::vec3 to;
};

// A flat area of ground seen from above, and the height of its top.
struct GroundPatch {
  glm::vec2 min;
  glm::vec2 max;
  float top;
};

struct SceneryPlan {
  std::vector<platform::Vec3> road;  // the curve's samples, in order
  float roadWidth = 3.0f;
  float leadIn = 0.0f;  // how far the road reaches back behind its first sample
  SceneryDensity density;
  std::vector<SightLine> sightLines;
  std::vector<glm::vec4> keepClear;  // xyz a place, w how far to stay from it
  std::vector<GroundPatch> ground;
};

// Each piece's footprint radius and height at scale 1.
[[nodiscard]] float sceneryRadius(SceneryKind kind) noexcept;
[[nodiscard]] float sceneryHeight(SceneryKind kind) noexcept;

// In order of kind, then of distance along the road.
[[nodiscard]] std::vector<SceneryItem> layOutScenery(const SceneryPlan& plan);

}  // namespace render
