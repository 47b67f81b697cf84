// Tests of the renderer's generated geometry: the unit primitives and the path ribbon. Every
// mesh must be closed over its indices, face outwards (the winding agrees with the normals, or
// back-face culling would hide it), have unit normals and fill exactly the unit bounds.
#include <gtest/gtest.h>

#if INSECT_HAVE_RENDER

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/mesh_builder.h"
#include "render/path_ribbon.h"

using render::MeshData;

namespace {

struct Bounds {
  glm::vec3 min{1e30f};
  glm::vec3 max{-1e30f};
};

Bounds boundsOf(const MeshData& m) {
  Bounds b;
  for (const auto& v : m.vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

// Every triangle's own normal (from its winding) must point the way its vertices' normals do.
int trianglesFacingAgainstNormals(const MeshData& m) {
  int wrong = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& a = m.vertices[m.indices[i]];
    const auto& b = m.vertices[m.indices[i + 1]];
    const auto& c = m.vertices[m.indices[i + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(face) < 1e-9f) continue;  // a sliver at a pole
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++wrong;
  }
  return wrong;
}

struct Primitive {
  const char* name;
  std::function<MeshData()> make;
  std::size_t vertices;
  std::size_t triangles;
  glm::vec3 halfExtent;
  bool smooth;  // normals point away from the centre line (spheres, capsules)
};

void PrintTo(const Primitive& p, std::ostream* os) {
  *os << p.name;
}

class RenderPrimitive : public ::testing::TestWithParam<Primitive> {};

TEST_P(RenderPrimitive, IsClosedOverItsIndicesWithUnitNormalsAndUnitBounds) {
  const Primitive& p = GetParam();
  const MeshData m = p.make();
  EXPECT_EQ(m.vertices.size(), p.vertices);
  ASSERT_EQ(m.indices.size() % 3, 0u);
  EXPECT_EQ(m.indices.size() / 3, p.triangles);
  for (auto i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (const auto& v : m.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << p.name;
    EXPECT_GE(v.uv.x, -1e-6f);
    EXPECT_LE(v.uv.x, 1.0f + 1e-6f);
    EXPECT_GE(v.uv.y, -1e-6f);
    EXPECT_LE(v.uv.y, 1.0f + 1e-6f);
  }
  const Bounds b = boundsOf(m);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(b.max[axis], p.halfExtent[axis], 1e-4f) << p.name << " axis " << axis;
    EXPECT_NEAR(b.min[axis], -p.halfExtent[axis], 1e-4f) << p.name << " axis " << axis;
  }
}

TEST_P(RenderPrimitive, FacesOutwards) {
  const MeshData m = GetParam().make();
  EXPECT_EQ(trianglesFacingAgainstNormals(m), 0);
  if (!GetParam().smooth) return;
  // A smooth shape's normals point out from its axis: no vertex normal points inwards.
  for (const auto& v : m.vertices) {
    const glm::vec3 out{v.position.x, 0.0f, v.position.z};
    if (glm::length(out) > 1e-4f) {
      EXPECT_GE(glm::dot(glm::normalize(out), v.normal), -1e-4f);
    }
  }
}

const Primitive kPrimitives[] = {
    {"Box", [] { return render::makeBox(); }, 24, 12, glm::vec3(0.5f), false},
    {"Sphere8x12", [] { return render::makeSphere(8, 12); }, 9 * 13, 8 * 12 * 2, glm::vec3(0.5f),
     true},
    // An odd number of segments never puts a vertex on -x, so the bounds are checked with an
    // even one.
    {"Cylinder16", [] { return render::makeCylinder(16); }, 2 * 17 + 2 * 17, 16 * 2 + 2 * 16,
     glm::vec3(0.5f), false},
    {"Capsule2x", [] { return render::makeCapsule(2.0f, 4, 12); }, 10 * 13, 9 * 12 * 2,
     glm::vec3(0.5f, 1.0f, 0.5f), true},
    {"CapsuleShorterThanWideIsASphere", [] { return render::makeCapsule(0.4f, 4, 12); }, 10 * 13,
     9 * 12 * 2, glm::vec3(0.5f), true},
    {"Quad", [] { return render::makeQuad(); }, 4, 2, glm::vec3(0.5f, 0.5f, 0.0f), false},
};

std::string primitiveName(const ::testing::TestParamInfo<Primitive>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RenderPrimitive, ::testing::ValuesIn(kPrimitives), primitiveName);

TEST(RenderPrimitive, CapsuleKeepsItsRoundEndsAtAnyLength) {
  // The ends are hemispheres of radius 0.5 whatever the length: a point of the top end lies
  // 0.5 from the top end's centre.
  for (float length : {1.0f, 1.5f, 2.14f, 4.0f}) {
    const MeshData m = render::makeCapsule(length, 6, 16);
    const float centre = 0.5f * (length - 1.0f);
    for (const auto& v : m.vertices) {
      if (v.position.y > centre + 1e-5f) {
        EXPECT_NEAR(glm::distance(v.position, glm::vec3(0, centre, 0)), 0.5f, 1e-4f) << length;
      }
    }
    EXPECT_NEAR(boundsOf(m).max.y, 0.5f * length, 1e-4f);
  }
}

// ---------------------------------------------------------------------------------------------
// The path ribbon

TEST(RenderPathRibbon, StraightPathIsAStripOfTheGivenWidthJustAboveTheCurve) {
  std::vector<platform::Vec3> samples;
  for (int i = 0; i <= 10; ++i) samples.push_back({0.0f, 0.0f, 2.0f * static_cast<float>(i)});
  const MeshData m = render::buildPathRibbon(samples, 3.0f);
  ASSERT_EQ(m.vertices.size(), 22u);
  EXPECT_EQ(m.indices.size(), 10u * 6u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& left = m.vertices[2 * i];
    const auto& right = m.vertices[2 * i + 1];
    // Running along +z, the right side is +x.
    EXPECT_NEAR(left.position.x, -1.5f, 1e-5f);
    EXPECT_NEAR(right.position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(left.position.y, render::kRibbonLift, 1e-6f);
    EXPECT_FLOAT_EQ(left.uv.x, 0.0f);
    EXPECT_FLOAT_EQ(right.uv.x, 1.0f);
    EXPECT_NEAR(left.uv.y, 2.0f * static_cast<float>(i), 1e-4f) << "v is the distance along";
    EXPECT_EQ(left.normal, glm::vec3(0, 1, 0));
  }
  EXPECT_EQ(trianglesFacingAgainstNormals(m), 0) << "the strip must face up";
}

TEST(RenderPathRibbon, KeepsItsWidthThroughBendsAndClimbs) {
  std::vector<platform::Vec3> samples;
  for (int i = 0; i <= 40; ++i) {
    const float t = static_cast<float>(i) / 40.0f;
    samples.push_back({6.0f * std::sin(6.0f * t), 2.0f * t, 80.0f * t});
  }
  const MeshData m = render::buildPathRibbon(samples, 2.5f);
  ASSERT_EQ(m.vertices.size(), samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const glm::vec3 across = m.vertices[2 * i + 1].position - m.vertices[2 * i].position;
    EXPECT_NEAR(glm::length(across), 2.5f, 1e-4f);
    EXPECT_NEAR(across.y, 0.0f, 1e-5f) << "the strip lies level across";
    const glm::vec3 middle = 0.5f * (m.vertices[2 * i + 1].position + m.vertices[2 * i].position);
    EXPECT_NEAR(glm::distance(middle, samples[i] + glm::vec3(0, render::kRibbonLift, 0)), 0.0f,
                1e-4f);
  }
  EXPECT_EQ(trianglesFacingAgainstNormals(m), 0);
}

TEST(RenderPathRibbon, LeadInReachesBackStraightFromTheStart) {
  const MeshData m = render::buildPathRibbon({{2, 0, 0}, {3, 0, 1}, {4, 0, 2}}, 1.0f, 5.0f);
  ASSERT_EQ(m.vertices.size(), 8u);
  const glm::vec3 start = 0.5f * (m.vertices[0].position + m.vertices[1].position);
  const glm::vec3 back = glm::normalize(glm::vec3(-1, 0, -1));
  EXPECT_NEAR(glm::distance(start, glm::vec3(2, render::kRibbonLift, 0) + back * 5.0f), 0.0f,
              1e-4f);
  EXPECT_NEAR(m.vertices[2].uv.y, 5.0f, 1e-4f) << "the curve's start lies 5 along";
  // No lead-in for a strip that has no direction.
  EXPECT_TRUE(render::buildPathRibbon({{2, 0, 0}}, 1.0f, 5.0f).vertices.empty());
}

TEST(RenderPathRibbon, RepeatedAndTooFewSamplesMakeNoBrokenTriangles) {
  EXPECT_TRUE(render::buildPathRibbon({}, 2.0f).indices.empty());
  EXPECT_TRUE(render::buildPathRibbon({{1, 0, 1}}, 2.0f).indices.empty());
  EXPECT_TRUE(render::buildPathRibbon({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}, 2.0f).indices.empty());
  // A doubled sample (as where two curve segments meet) is merged, not turned into a
  // zero-length piece with a made-up direction.
  const MeshData m = render::buildPathRibbon({{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}, 2.0f);
  EXPECT_EQ(m.vertices.size(), 6u);
  for (const auto& v : m.vertices) EXPECT_NEAR(std::abs(v.position.x), 1.0f, 1e-5f);
}

}  // namespace

#else
TEST(RenderMesh, NeedsTheRendererLinked) {
  GTEST_SKIP() << "the renderer library is not linked into this test program";
}
#endif
