// Tests of how the renderer reads looks from the scene: the look keys with their defaults, the
// matrix that takes a unit mesh to the described shape, and finding a live object's look by its
// id, spawned copies included.
#include <gtest/gtest.h>

#if INSECT_HAVE_RENDER

#include <string>

#include "platform/scene_description.h"
#include "render/look.h"
#include "render/look_table.h"
#include "render/mesh_builder.h"

using render::Look;
using render::LookShape;

namespace {

// One row of the table below: JSON text and what parseLook must make of it. The colour is compared
// only when the expected shape is one that is drawn, so in rows with LookShape::None it has no
// effect.
struct LookCase {
  const char* name;
  const char* json;
  LookShape shape;
  glm::vec4 color;
};

// A colour of three numbers gets alpha 1, and a missing or unusable one becomes opaque white.
// Components are clamped one by one: [2, -1, 0.5] gives 1, 0, 0.5.
const LookCase kLookCases[] = {
    {"Box", R"({"shape": "box", "color": [0.6, 0.4, 0.2]})", LookShape::Box, {0.6f, 0.4f, 0.2f, 1}},
    {"SphereWithAlpha",
     R"({"shape": "sphere", "color": [1, 1, 1, 0.5]})",
     LookShape::Sphere,
     {1, 1, 1, 0.5f}},
    {"CapsuleNoColour", R"({"shape": "capsule"})", LookShape::Capsule, {1, 1, 1, 1}},
    {"Cylinder", R"({"shape": "cylinder", "color": [0, 0, 1]})", LookShape::Cylinder, {0, 0, 1, 1}},
    {"Path", R"({"shape": "path", "width": 3})", LookShape::Path, {1, 1, 1, 1}},
    {"ColourOutOfRangeIsClamped",
     R"({"shape": "box", "color": [2, -1, 0.5]})",
     LookShape::Box,
     {1, 0, 0.5f, 1}},
    {"ColourOfTwoNumbersIsIgnored",
     R"({"shape": "box", "color": [0.5, 0.5]})",
     LookShape::Box,
     {1, 1, 1, 1}},
    {"UserInterfacePanelIsNo3DShape",
     R"({"shape": "panel", "color": [0, 0, 0, 0.4]})",
     LookShape::None,
     {0, 0, 0, 0.4f}},
    {"ButtonIsNo3DShape", R"({"shape": "button"})", LookShape::None, {1, 1, 1, 1}},
    {"UnknownShape", R"({"shape": "torus"})", LookShape::None, {1, 1, 1, 1}},
    {"NoShape", R"({"color": [1, 0, 0]})", LookShape::None, {1, 1, 1, 1}},
    {"NotAnObject", R"([1, 2, 3])", LookShape::None, {1, 1, 1, 1}},
};

// Holds no state; it exists to give TEST_P a LookCase as its parameter.
class RenderLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(RenderLook, ReadsShapeAndColour) {
  // json::parse throws on malformed text, so every row must be valid JSON, even those that are not
  // a valid look, such as the bare array.
  const Look look = render::parseLook(nlohmann::json::parse(GetParam().json));
  EXPECT_EQ(look.shape, GetParam().shape);
  // A look without a 3D shape is not drawn from a mesh, so its colour is left unchecked.
  if (look.shape != LookShape::None) {
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(look.color[i], GetParam().color[i]) << i;
  }
}

// gtest builds the test's name from this, so row names must be unique and hold nothing but
// letters, digits and underscores.
std::string lookName(const ::testing::TestParamInfo<LookCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderLook, ::testing::ValuesIn(kLookCases), lookName);

// Where the unit mesh's bounds land once the look matrix has placed it.
void expectMeshSpans(const Look& look, glm::vec3 min, glm::vec3 max) {
  // The meshes are built at unit size, and the look's size and centre come in through the matrix
  // further down.
  render::MeshData mesh;
  switch (look.shape) {
    case LookShape::Box:
      mesh = render::makeBox();
      break;
    case LookShape::Sphere:
      mesh = render::makeSphere(16, 32);
      break;
    case LookShape::Capsule:
      // A capsule's mesh depends on the look's proportions: stretching one fixed capsule would
      // flatten or lengthen its round ends. The other shapes can be scaled from one mesh.
      mesh = render::makeCapsule(render::capsuleLength(look), 8, 32);
      break;
    case LookShape::Cylinder:
      mesh = render::makeCylinder(32);
      break;
    default:
      // Reached by Path and None, which have no unit mesh. FAIL returns from this helper, so the
      // checks below never run on an empty mesh.
      FAIL() << "no mesh";
  }
  const platform::Mat4 m = render::lookMatrix(look);
  // The bounds start inside out, so the first vertex replaces both.
  glm::vec3 lo{1e30f};
  glm::vec3 hi{-1e30f};
  for (const auto& v : mesh.vertices) {
    // The fourth component is 1 so that the matrix's translation, the look's centre, is applied as
    // well.
    const glm::vec3 p = glm::vec3(m * glm::vec4(v.position, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lo[i], min[i], 1e-4f) << "axis " << i;
    EXPECT_NEAR(hi[i], max[i], 1e-4f) << "axis " << i;
  }
  // The half extent is checked against the same spans and does not depend on the centre: the
  // crate's y runs from 0 to 2, which gives 1.
  const glm::vec3 half = render::lookHalfExtent(look);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(half[i], 0.5f * (max[i] - min[i]), 1e-4f);
}

TEST(RenderLookMatrix, PlacesEachShapeAtItsSizeAndCentre) {
  // The shipped scene's looks: a crate, a barrel, a body, a head.
  expectMeshSpans(
      render::parseLook(R"({"shape": "box", "size": [1, 2, 3], "center": [0, 1, 0]})"_json),
      {-0.5f, 0.0f, -1.5f}, {0.5f, 2.0f, 1.5f});
  // Height 1.2 about a centre at y 0.6 puts the cylinder's foot at 0 and its top at 1.2.
  expectMeshSpans(
      render::parseLook(
          R"({"shape": "cylinder", "radius": 0.4, "height": 1.2, "center": [0, 0.6, 0]})"_json),
      {-0.4f, 0.0f, -0.4f}, {0.4f, 1.2f, 0.4f});
  // A capsule's height includes its round ends: 1.8 about y 0.9 spans 0 to 1.8, not 1.8 plus two
  // radii.
  expectMeshSpans(
      render::parseLook(
          R"({"shape": "capsule", "radius": 0.42, "height": 1.8, "center": [0, 0.9, 0]})"_json),
      {-0.42f, 0.0f, -0.42f}, {0.42f, 1.8f, 0.42f});
  // Without a centre the shape sits about the origin.
  expectMeshSpans(render::parseLook(R"({"shape": "sphere", "radius": 0.27})"_json),
                  glm::vec3(-0.27f), glm::vec3(0.27f));
}

TEST(RenderLookMatrix, DefaultsAndOddValues) {
  // No sizes: a unit box, a sphere of diameter 1, a cylinder 2 high.
  expectMeshSpans(render::parseLook(R"({"shape": "box"})"_json), glm::vec3(-0.5f), glm::vec3(0.5f));
  expectMeshSpans(render::parseLook(R"({"shape": "sphere"})"_json), glm::vec3(-0.5f),
                  glm::vec3(0.5f));
  expectMeshSpans(render::parseLook(R"({"shape": "cylinder"})"_json), {-0.5f, -1.0f, -0.5f},
                  {0.5f, 1.0f, 0.5f});
  // One number for a size means a cube; negative sizes are taken as positive.
  expectMeshSpans(render::parseLook(R"({"shape": "box", "size": 2})"_json), glm::vec3(-1.0f),
                  glm::vec3(1.0f));
  // The sign is dropped before halving: a width of -2 spans -1 to 1, not an inside-out box.
  expectMeshSpans(render::parseLook(R"({"shape": "box", "size": [-2, 1, 1]})"_json),
                  {-1.0f, -0.5f, -0.5f}, {1.0f, 0.5f, 0.5f});
  // A size of the wrong kind keeps the default.
  expectMeshSpans(render::parseLook(R"({"shape": "box", "size": "big"})"_json), glm::vec3(-0.5f),
                  glm::vec3(0.5f));
  // A capsule shorter than it is wide is a sphere.
  expectMeshSpans(render::parseLook(R"({"shape": "capsule", "radius": 1, "height": 1})"_json),
                  glm::vec3(-1.0f), glm::vec3(1.0f));
}

// ---------------------------------------------------------------------------------------------
// Finding looks by object id

TEST(RenderLookTable, DescriptionIdStripsOnlyASpawnNumber) {
  // A spawn number is a '#' followed by at least one digit and nothing else up to the end. One
  // such suffix is taken off, the last: "a#1#2" becomes "a#1". An id that is nothing but a suffix
  // becomes empty.
  const std::pair<const char*, const char*> cases[] = {
      {"bullet#12", "bullet"},
      {"skeleton_skull#3", "skeleton_skull"},
      {"L1_path", "L1_path"},
      {"odd#name", "odd#name"},
      {"trailing#", "trailing#"},
      {"a#1#2", "a#1"},
      {"#7", ""},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(render::descriptionId(id), expected) << id;
}

TEST(RenderLookTable, FindsObjectsChildrenTemplatesAndSpawnedCopies) {
  const auto scene = platform::parseScene(R"({
    "objects": [
      {"id": "ground", "look": {"shape": "box", "size": [10, 1, 10]}},
      {"id": "ui", "look": {"shape": "panel"}, "children": [
        {"id": "crate", "look": {"shape": "box", "color": [0.5, 0.3, 0.1]}},
        {"id": "nothing"}]},
      {"id": "odd#7", "look": {"shape": "sphere"}}
    ],
    "templates": [
      {"id": "bullet", "look": {"shape": "sphere", "radius": 0.18}, "children": [
        {"id": "bullet_tail", "look": {"shape": "capsule"}}]}
    ]})",
                                          "looks.json");
  render::LookTable table;
  table.build(*scene);
  // The five are ground, crate, odd#7, bullet and bullet_tail. The "nothing" object has no look at
  // all.
  EXPECT_EQ(table.size(), 5u) << "the panel is not a 3D look";
  ASSERT_NE(table.find("ground"), nullptr);
  EXPECT_EQ(table.find("crate")->shape, LookShape::Box);
  // The panel itself is left out, yet its child crate is found above: a parent without a 3D look
  // does not hide its children.
  EXPECT_EQ(table.find("ui"), nullptr);
  EXPECT_EQ(table.find("nothing"), nullptr);
  EXPECT_EQ(table.find("missing"), nullptr);
  // No object has this id in the scene; it is found through the template's id once "#4" is taken
  // off. The assertion guards the dereference below.
  ASSERT_NE(table.find("bullet#4"), nullptr);
  EXPECT_FLOAT_EQ(table.find("bullet#4")->radius, 0.18f);
  // Children of a template are looked up by their own id with a spawn number, without going
  // through the parent.
  EXPECT_EQ(table.find("bullet_tail#5")->shape, LookShape::Capsule);
  // An id that itself ends in "#<digits>" is found as it is.
  EXPECT_EQ(table.find("odd#7")->shape, LookShape::Sphere);
  // "#x" is no spawn number, so the id is not shortened to "crate" and finds nothing.
  EXPECT_EQ(table.find("crate#x"), nullptr);
}

}  // namespace

#endif
