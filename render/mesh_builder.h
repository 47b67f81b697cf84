// MeshBuilder: the unit primitives the scene is drawn with, generated in code as indexed
// triangle lists (counter-clockwise seen from outside) with unit normals and texture coordinates.
// Sizes follow look.h: every shape is centred on the origin with a diameter or side of 1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace render {

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
};

// Six faces of four vertices each, flat normals.
[[nodiscard]] MeshData makeBox();
// `rings` bands from pole to pole, `segments` around y; smooth normals.
[[nodiscard]] MeshData makeSphere(int rings, int segments);
// Side and two flat caps, `segments` around y.
[[nodiscard]] MeshData makeCylinder(int segments);
// Diameter 1, `length` end to end along y (a value below 1 is taken as 1, a sphere);
// `capRings` bands per hemisphere.
[[nodiscard]] MeshData makeCapsule(float length, int capRings, int segments);
// A square of side 1 in the x-y plane facing +z, uv (0,0) at the bottom left.
[[nodiscard]] MeshData makeQuad();

}  // namespace render
