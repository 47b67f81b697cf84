#include "render/mesh_builder.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace render {

namespace {
constexpr float kPi = 3.14159265358979f;

std::uint16_t index(std::size_t i) {
  assert(i <= 0xFFFF && "a primitive must fit 16-bit indices");
  return static_cast<std::uint16_t>(i);
}

void addQuad(MeshData& m, std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
  // a b c d counter-clockwise
  m.indices.insert(m.indices.end(), {index(a), index(b), index(c), index(a), index(c), index(d)});
}

// A grid of rings x (segments + 1) vertices around y, one ring per row from the top down;
// the seam column is doubled so that texture coordinates wrap.
void addBands(MeshData& m, std::size_t first, int rows, int segments) {
  const auto columns = static_cast<std::size_t>(segments + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      const std::size_t top = first + static_cast<std::size_t>(r) * columns + s;
      const std::size_t bottom = top + columns;
      addQuad(m, top, bottom, bottom + 1, top + 1);
    }
  }
}

// Ring vertex on a unit circle of the xz plane: angle 0 on +z, turning towards +x, which
// keeps the faces counter-clockwise from outside with rows running top to bottom.
glm::vec2 around(int s, int segments) {
  if (s == segments) s = 0;  // the seam lands exactly on the first column
  const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
  return {std::sin(a), std::cos(a)};
}
}  // namespace

MeshData makeBox() {
  MeshData m;
  struct Face {
    glm::vec3 normal, u, v;
  };
  // u x v = normal, so the corners below run counter-clockwise seen from outside.
  const Face faces[] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  const glm::vec2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Face& f : faces) {
    const std::size_t first = m.vertices.size();
    for (glm::vec2 c : corners) {
      const glm::vec3 p = 0.5f * f.normal + (c.x - 0.5f) * f.u + (c.y - 0.5f) * f.v;
      m.vertices.push_back({p, f.normal, c});
    }
    addQuad(m, first, first + 1, first + 2, first + 3);
  }
  return m;
}

MeshData makeSphere(int rings, int segments) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings);
    // Poles exactly on the axis, so that their triangles close up without slivers.
    const float ring = (r == 0 || r == rings) ? 0.0f : std::sin(polar);
    const float height = r == 0 ? 1.0f : (r == rings ? -1.0f : std::cos(polar));
    for (int s = 0; s <= segments; ++s) {
      const glm::vec2 c = around(s, segments);
      const glm::vec3 n{ring * c.x, height, ring * c.y};
      m.vertices.push_back({0.5f * n,
                            n,
                            {static_cast<float>(s) / static_cast<float>(segments),
                             1.0f - static_cast<float>(r) / static_cast<float>(rings)}});
    }
  }
  addBands(m, 0, rings + 1, segments);
  return m;
}

MeshData makeCapsule(float length, int capRings, int segments) {
  capRings = std::max(capRings, 1);
  segments = std::max(segments, 3);
  const float halfStraight = 0.5f * (std::max(length, 1.0f) - 1.0f);
  MeshData m;
  // Rows: the top hemisphere from its pole to its equator, then the bottom one from its equator
  // to its pole; the band between the two equators is the straight part.
  const int rows = 2 * (capRings + 1);
  for (int row = 0; row < rows; ++row) {
    const bool top = row <= capRings;
    const int k = top ? row : row - 1;  // 0..2*capRings, polar steps from the top pole
    const float polar = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings);
    const bool pole = k == 0 || k == 2 * capRings;
    const float ring = pole ? 0.0f : std::sin(polar);
    const float height = pole ? (k == 0 ? 1.0f : -1.0f) : std::cos(polar);
    const float y = height * 0.5f + (top ? halfStraight : -halfStraight);
    const float v = 1.0f - static_cast<float>(row) / static_cast<float>(rows - 1);
    for (int s = 0; s <= segments; ++s) {
      const glm::vec2 c = around(s, segments);
      const glm::vec3 n{ring * c.x, height, ring * c.y};
      m.vertices.push_back({{0.5f * n.x, y, 0.5f * n.z},
                            n,
                            {static_cast<float>(s) / static_cast<float>(segments), v}});
    }
  }
  addBands(m, 0, rows, segments);
  return m;
}

MeshData makeCylinder(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  // Side: two rows with outward normals.
  for (int row = 0; row < 2; ++row) {
    const float y = row == 0 ? 0.5f : -0.5f;
    for (int s = 0; s <= segments; ++s) {
      const glm::vec2 c = around(s, segments);
      m.vertices.push_back(
          {{0.5f * c.x, y, 0.5f * c.y},
           {c.x, 0.0f, c.y},
           {static_cast<float>(s) / static_cast<float>(segments), row == 0 ? 1.0f : 0.0f}});
    }
  }
  addBands(m, 0, 2, segments);
  // Caps: a centre and a rim each, with flat normals.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? 0.5f : -0.5f;
    const glm::vec3 normal{0.0f, y * 2.0f, 0.0f};
    const std::size_t centre = m.vertices.size();
    m.vertices.push_back({{0.0f, y, 0.0f}, normal, {0.5f, 0.5f}});
    for (int s = 0; s < segments; ++s) {
      const glm::vec2 c = around(s, segments);
      m.vertices.push_back(
          {{0.5f * c.x, y, 0.5f * c.y}, normal, {0.5f + 0.5f * c.x, 0.5f + 0.5f * c.y}});
    }
    for (int s = 0; s < segments; ++s) {
      const std::size_t a = centre + 1 + s;
      const std::size_t b = centre + 1 + (s + 1) % segments;
      // Seen from above, the rim turns counter-clockwise (from +z towards +x), so the bottom
      // cap, seen from below, takes it backwards.
      if (cap == 0) {
        m.indices.insert(m.indices.end(), {index(centre), index(a), index(b)});
      } else {
        m.indices.insert(m.indices.end(), {index(centre), index(b), index(a)});
      }
    }
  }
  return m;
}

MeshData makeQuad() {
  MeshData m;
  m.vertices = {{{-0.5f, -0.5f, 0.0f}, {0, 0, 1}, {0, 0}},
                {{0.5f, -0.5f, 0.0f}, {0, 0, 1}, {1, 0}},
                {{0.5f, 0.5f, 0.0f}, {0, 0, 1}, {1, 1}},
                {{-0.5f, 0.5f, 0.0f}, {0, 0, 1}, {0, 1}}};
  addQuad(m, 0, 1, 2, 3);
  return m;
}

}  // namespace render
