// Tests of the level's look: where the scenery beside a road stands (off every stretch of road,
// on the ground, clear of people, out of the camera's lines of sight), the falling death burst,
// the skeleton's mesh and the scene keys that ask for them, and what the draw list makes of them.
#include <gtest/gtest.h>

#if INSECT_HAVE_RENDER

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/level_manager.h"
#include "platform/camera.h"
#include "platform/particle_system.h"
#include "platform/spline.h"
#include "render/draw_list_builder.h"
#include "render/look.h"
#include "render/look_table.h"
#include "render/particle_field.h"
#include "render/scenery_layout.h"
#include "render/scenery_meshes.h"
#include "render/scenery_set.h"
#include "render/skeleton_mesh.h"
#include "runner/gameevent.h"
#include "tests/scene_fixture.h"

using render::SceneryItem;
using render::SceneryKind;
using render::SceneryPlan;

namespace {

// ---------------------------------------------------------------- scenery layout

std::vector<platform::Vec3> polyline(std::initializer_list<glm::vec2> corners, float step = 1.0f) {
  std::vector<platform::Vec3> out;
  std::vector<glm::vec2> c(corners);
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    const float length = glm::distance(c[i], c[i + 1]);
    const int n = std::max(1, static_cast<int>(length / step));
    for (int k = 0; k < n; ++k) {
      const glm::vec2 p = glm::mix(c[i], c[i + 1], static_cast<float>(k) / static_cast<float>(n));
      out.emplace_back(p.x, 0.0f, p.y);
    }
  }
  out.emplace_back(c.back().x, 0.0f, c.back().y);
  return out;
}

SceneryPlan plainPlan(std::vector<platform::Vec3> road) {
  SceneryPlan plan;
  plan.road = std::move(road);
  plan.roadWidth = 3.0f;
  plan.density = {1.5f, 1.0f, 1.0f, 0.8f, 7};
  plan.ground.push_back({{-200.0f, -200.0f}, {200.0f, 400.0f}, 0.0f});
  return plan;
}

float flatDistanceToRoad(const std::vector<platform::Vec3>& road, glm::vec3 p) {
  float best = 1e30f;
  for (std::size_t i = 1; i < road.size(); ++i) {
    const glm::vec2 a{road[i - 1].x, road[i - 1].z}, b{road[i].x, road[i].z};
    const glm::vec2 ab = b - a;
    const float t = std::clamp(
        glm::dot(glm::vec2(p.x, p.z) - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
    best = std::min(best, glm::distance(glm::vec2(p.x, p.z), a + ab * t));
  }
  return best;
}

// How far across the road a piece reaches from its foot: a fence section lies along the road.
float across(const SceneryItem& item) {
  return item.kind == SceneryKind::Fence ? 0.15f : render::sceneryRadius(item.kind) * item.scale;
}

// Whether a piece (an upright cylinder) stands in the segment, checked point by point.
bool standsIn(const SceneryItem& item, const render::SightLine& line) {
  const float radius = render::sceneryRadius(item.kind) * item.scale;
  const float top = item.position.y + render::sceneryHeight(item.kind) * item.scale;
  for (int i = 0; i <= 400; ++i) {
    const glm::vec3 p = glm::mix(line.from, line.to, static_cast<float>(i) / 400.0f);
    if (p.y < top &&
        glm::distance(glm::vec2(p.x, p.z), glm::vec2(item.position.x, item.position.z)) < radius) {
      return true;
    }
  }
  return false;
}

struct RoadCase {
  const char* name;
  std::vector<platform::Vec3> road;
};

class SceneryRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(SceneryRoad, EveryPieceStandsOffEveryStretchOfRoadOnTheGround) {
  const SceneryPlan plan = plainPlan(GetParam().road);
  const std::vector<SceneryItem> items = render::layOutScenery(plan);
  ASSERT_GT(items.size(), 20u);
  int kinds[render::kSceneryKinds] = {};
  for (const SceneryItem& item : items) {
    ++kinds[static_cast<std::size_t>(item.kind)];
    EXPECT_GE(flatDistanceToRoad(plan.road, item.position), 1.5f + across(item))
        << "a piece on the road at (" << item.position.x << ", " << item.position.z << ")";
    EXPECT_FLOAT_EQ(item.position.y, 0.0f) << "on the ground's top";
    EXPECT_GT(item.scale, 0.5f);
  }
  for (std::size_t k = 0; k < render::kSceneryKinds; ++k) EXPECT_GT(kinds[k], 0) << "kind " << k;
  // In kind order, then along the road: what the view's runs rely on.
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].kind == items[i - 1].kind) {
      EXPECT_GE(items[i].along, items[i - 1].along);
    }
    EXPECT_GE(items[i].kind, items[i - 1].kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SceneryRoad,
    ::testing::Values(RoadCase{"straight", polyline({{0, 0}, {0, 150}})},
                      RoadCase{"bends", polyline({{0, 0}, {6, 40}, {-6, 80}, {4, 120}})},
                      // Back down beside itself, 7 units apart: nothing may stand between.
                      RoadCase{"hairpin", polyline({{0, 0}, {0, 80}, {7, 80}, {7, 0}})}),
    [](const auto& road) { return std::string(road.param.name); });

TEST(SceneryLayout, SameSeedSamePlacesAnotherSeedOthers) {
  SceneryPlan plan = plainPlan(polyline({{0, 0}, {5, 60}, {0, 120}}));
  const auto a = render::layOutScenery(plan);
  const auto b = render::layOutScenery(plan);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].kind, b[i].kind);
  }
  plan.density.seed = 8;
  const auto c = render::layOutScenery(plan);
  int same = 0;
  for (const auto& x : c) {
    same += static_cast<int>(std::count_if(
        a.begin(), a.end(), [&](const SceneryItem& y) { return y.position == x.position; }));
  }
  EXPECT_LT(same, static_cast<int>(c.size()) / 4);
  plan.density = {};
  EXPECT_TRUE(render::layOutScenery(plan).empty()) << "no densities, no scenery";
}

TEST(SceneryLayout, KeepsOutOfSightLinesAndClearOfPeople) {
  SceneryPlan plan = plainPlan(polyline({{0, 0}, {0, 150}}));
  // Sight lines from behind the road's middle out to people standing well off it, low down, where
  // the roadside scenery grows; and a place to keep clear.
  std::vector<render::SightLine> lines;
  for (float z = 40.0f; z <= 100.0f; z += 20.0f) {
    lines.push_back({{0.0f, 4.0f, z - 10.0f}, {9.0f, 0.5f, z + 15.0f}});
    lines.push_back({{0.0f, 2.0f, z}, {-8.0f, 1.0f, z + 20.0f}});
  }
  const glm::vec4 clear{-6.0f, 0.0f, 60.0f, 4.0f};
  // Without them, pieces stand in those lines: the rule has something to do.
  const auto free = render::layOutScenery(plan);
  const auto inTheWay = std::count_if(free.begin(), free.end(), [&](const SceneryItem& item) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return standsIn(item, l); });
  });
  ASSERT_GT(inTheWay, 0);
  plan.sightLines = lines;
  plan.keepClear.push_back(clear);
  const auto items = render::layOutScenery(plan);
  ASSERT_GT(items.size(), 20u);
  for (const SceneryItem& item : items) {
    for (const auto& line : lines) EXPECT_FALSE(standsIn(item, line)) << "at z " << item.position.z;
    EXPECT_GE(
        glm::distance(glm::vec2(item.position.x, item.position.z), glm::vec2(clear.x, clear.z)),
        clear.w);
  }
}

TEST(SceneryLayout, OnlyWhereThereIsGround) {
  SceneryPlan plan = plainPlan(polyline({{0, 0}, {0, 150}}));
  // Ground on the left of the road only, a step up.
  plan.ground = {{{-60.0f, -30.0f}, {-1.5f, 200.0f}, 0.25f}};
  const auto items = render::layOutScenery(plan);
  ASSERT_FALSE(items.empty());
  for (const SceneryItem& item : items) {
    EXPECT_LT(item.position.x, -1.5f + 1e-3f);
    EXPECT_FLOAT_EQ(item.position.y, 0.25f);
  }
}

// ---------------------------------------------------------------- the view's runs

TEST(SceneryView, DrawsOnlyWhatIsNearAheadOfTheCamera) {
  const SceneryPlan plan = plainPlan(polyline({{0, 0}, {0, 400}}));
  const auto items = render::layOutScenery(plan);
  const render::ScenerySet set = render::scenerySetOf(items, plan);
  for (const float at : {0.0f, 150.0f, 380.0f}) {
    const render::SceneryDraw draw = render::sceneryInView(set, 3, {0.0f, 5.0f, at});
    EXPECT_EQ(draw.set, 3u);
    std::size_t shown = 0;
    for (std::size_t k = 0; k < render::kSceneryKinds; ++k) {
      const auto& along = set.along[k];
      ASSERT_LE(draw.first[k] + draw.count[k], along.size());
      for (std::size_t i = 0; i < along.size(); ++i) {
        const bool inRun = i >= draw.first[k] && i < draw.first[k] + draw.count[k];
        const bool near =
            along[i] >= at - render::kSceneryBehind && along[i] <= at + render::kSceneryAhead;
        EXPECT_EQ(inRun, near) << "kind " << k << " piece at " << along[i] << ", camera at " << at;
      }
      shown += draw.count[k];
    }
    EXPECT_GT(shown, 0u);
  }
}

// ---------------------------------------------------------------- falling particles

TEST(RenderFallingParticles, BurstFallsOntoTheFloorAndLiesThereInAHeap) {
  const render::ParticleTiming timing{true, 0.0, -1.0, 70.0f, 1.0f};
  const render::ParticleLook look{0.14f, {0.8f, 0.2f, 0.15f}, 24.0f, 0.3f, 0.9f};
  const glm::vec3 origin{2.0f, 5.3f, 10.0f};
  std::vector<render::ParticleInstance> out;
  out.reserve(render::kMaxParticlesPerSystem);
  // Just born: still up by the origin.
  render::appendParticles(timing, look, 9, 0.02, origin, out);
  ASSERT_FALSE(out.empty());
  EXPECT_GT(out.back().positionSize.y, origin.y - 0.2f);
  // Later: nothing under the floor or outside the heap, and the oldest have landed.
  out.clear();
  const double now = 1.5;
  render::appendParticles(timing, look, 9, now, origin, out);
  ASSERT_GT(out.size(), 60u);
  int landed = 0;
  for (const auto& p : out) {
    const glm::vec3 at{p.positionSize};
    EXPECT_GE(at.y, look.floor);
    EXPECT_LE(glm::distance(glm::vec2(at.x, at.z), glm::vec2(origin.x, origin.z)),
              render::particleReach(look) + 1e-4f);
    if (at.y < look.floor + 2.0f * look.size + 1e-4f) ++landed;
  }
  EXPECT_GT(landed, static_cast<int>(out.size()) / 2) << "most of the burst lies on the floor";
  // A heap outlives its particles' lifetime by the linger, and no longer.
  const render::ParticleTiming stopped{false, 0.0, 0.5, 70.0f, 1.0f};
  out.clear();
  EXPECT_GT(render::appendParticles(stopped, look, 9, 0.5 + 1.0 + 0.5, origin, out), 0u);
  out.clear();
  EXPECT_EQ(render::appendParticles(stopped, look, 9, 0.5 + 1.0 + 0.95, origin, out), 0u);
  // The same moment looks the same.
  std::vector<render::ParticleInstance> again;
  again.reserve(render::kMaxParticlesPerSystem);
  out.clear();
  render::appendParticles(timing, look, 9, now, origin, out);
  render::appendParticles(timing, look, 9, now, origin, again);
  ASSERT_EQ(out.size(), again.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    EXPECT_EQ(out[i].positionSize, again[i].positionSize);
}

// ---------------------------------------------------------------- meshes

void expectSoundMesh(const render::MeshData& m, const char* what) {
  ASSERT_FALSE(m.indices.empty()) << what;
  EXPECT_EQ(m.indices.size() % 3, 0u) << what;
  for (auto i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  for (const auto& v : m.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << what;
    EXPECT_TRUE(v.uv.x == 0.0f || v.uv.x == 1.0f) << what << ": a tone is 0 or 1";
  }
}

TEST(RenderSkeletonMesh, LiesOnTheGroundFeetFirstWithDarkSockets) {
  const render::MeshData m = render::makeSkeleton();
  expectSoundMesh(m, "skeleton");
  glm::vec3 lo{1e9f}, hi{-1e9f};
  int dark = 0;
  for (const auto& v : m.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    if (v.uv.x == 0.0f) {
      ++dark;
      EXPECT_LT(v.position.z, -0.5f) << "dark only in the skull's face, at the far end";
      EXPECT_GT(v.position.y, 0.15f);
    }
  }
  EXPECT_GT(dark, 0);
  EXPECT_GE(lo.y, -0.01f) << "nothing under the ground";
  EXPECT_LT(hi.y, 0.45f) << "lying down";
  EXPECT_GT(hi.z - lo.z, 1.8f) << "a grown-up's length";
  EXPECT_LT(hi.x - lo.x, 1.0f);
  const glm::vec3 half = render::skeletonHalfExtent();
  EXPECT_TRUE(glm::all(glm::greaterThanEqual(half + 1e-5f, glm::max(glm::abs(lo), glm::abs(hi)))));
  // Cheap enough to draw a few at once.
  EXPECT_LT(m.indices.size() / 3, 8000u);
}

TEST(RenderSceneryMeshes, EachKindStandsOnTheGroundWithinItsSize) {
  for (std::size_t k = 0; k < render::kSceneryKinds; ++k) {
    const auto kind = static_cast<SceneryKind>(k);
    const render::MeshData m = render::makeSceneryMesh(kind);
    expectSoundMesh(m, "scenery");
    float lowest = 1e9f, highest = -1e9f, widest = 0.0f;
    for (const auto& v : m.vertices) {
      lowest = std::min(lowest, v.position.y);
      highest = std::max(highest, v.position.y);
      if (kind != SceneryKind::Fence)
        widest = std::max(widest, glm::length(glm::vec2(v.position.x, v.position.z)));
    }
    // Down to the ground; a rock sits a little into it.
    EXPECT_LE(lowest, 0.05f) << "kind " << k;
    EXPECT_GE(lowest, -0.3f) << "kind " << k;
    EXPECT_LE(highest, render::sceneryHeight(kind) + 1e-3f) << "kind " << k;
    EXPECT_LE(widest, render::sceneryRadius(kind) + 1e-3f) << "kind " << k;
  }
}

// ---------------------------------------------------------------- looks and the draw list

TEST(RenderWorldLooks, SceneKeysForSceneryFallingAndSkeleton) {
  const render::Look road = render::parseLook(nlohmann::json::parse(
      R"({"shape": "path", "scenery": {"seed": 4, "trees": 1.5, "rocks": -2, "fences": 99, "bushes": "x"}})"));
  EXPECT_EQ(road.scenery.seed, 4u);
  EXPECT_FLOAT_EQ(road.scenery.trees, 1.5f);
  EXPECT_FLOAT_EQ(road.scenery.rocks, 0.0f) << "negative densities read as none";
  EXPECT_FLOAT_EQ(road.scenery.fences, 10.0f) << "capped";
  EXPECT_FLOAT_EQ(road.scenery.bushes, 0.0f) << "not a number: the default";
  const render::Look burst =
      render::parseLook(nlohmann::json::parse(R"({"gravity": 20, "linger": 0.5})"));
  EXPECT_EQ(burst.shape, render::LookShape::None);
  EXPECT_FLOAT_EQ(burst.gravity, 20.0f);
  EXPECT_FLOAT_EQ(burst.linger, 0.5f);
  const render::Look bones =
      render::parseLook(nlohmann::json::parse(R"({"shape": "skeleton", "size": 2})"));
  EXPECT_EQ(bones.shape, render::LookShape::Skeleton);
  EXPECT_NEAR(render::lookHalfExtent(bones).z, 2.0f * render::skeletonHalfExtent().z, 1e-5f);
}

const char* const kRoadScene = R"({"objects": [
  {"id": "ground", "tag": "Ground", "position": [0, -0.5, 60],
   "look": {"shape": "box", "size": [100, 1, 200]}},
  {"id": "road", "look": {"shape": "path", "width": 3,
                          "scenery": {"seed": 2, "trees": 1, "rocks": 1, "bushes": 1, "fences": 1}},
   "components": [{"type": "Spline", "points": [[0, 0, 0], [0, 0, 60], [4, 0, 120]]}]},
  {"id": "runner", "components": [{"type": "SplineFollower", "spline": "road"}]},
  {"id": "cam", "position": [0, 4, -7], "components": [{"type": "Camera", "main": true}]},
  {"id": "burst", "position": [0, 5, 20], "look": {"gravity": 24, "linger": 0.5},
   "components": [{"type": "ParticleSystem", "playOnAwake": true, "rate": 60, "lifetime": 1, "size": 0.1}]},
  {"id": "bones", "position": [1, 0, 20], "look": {"shape": "skeleton", "color": [0.9, 0.9, 0.8]}}]})";

TEST(RenderWorldDrawList, RoadSceneryFallingBurstAndSkeletonAreDrawn) {
  testing_support::SceneFixture f;
  f.loadText(kRoadScene);
  render::DrawListBuilder builder;
  render::DrawList list;
  // A short burst, then long enough for all of it to come down.
  f.runFor(0.5);
  f.component<platform::ParticleSystem>("burst").stop();
  f.runFor(0.9);
  builder.build(*f.world, list);
  ASSERT_EQ(builder.scenery().size(), 1u);
  ASSERT_EQ(list.scenery.size(), 1u);
  std::size_t shown = 0;
  for (auto n : list.scenery[0].count) shown += n;
  EXPECT_GT(shown, 10u);
  // The burst has come down onto the ground (its top at 0).
  ASSERT_FALSE(list.particles.empty());
  int low = 0;
  for (const auto& p : list.particles) {
    EXPECT_GE(p.positionSize.y, 0.0f);
    if (p.positionSize.y < 0.5f) ++low;
  }
  EXPECT_EQ(low, static_cast<int>(list.particles.size()));
  // The skeleton: its own mesh, two-toned, the dark of its sockets darker than its bone.
  std::size_t slot = builder.meshSlots().size();
  for (std::size_t i = 0; i < builder.meshSlots().size(); ++i) {
    if (builder.meshSlots()[i].kind == render::MeshKind::Skeleton) slot = i;
  }
  ASSERT_LT(slot, builder.meshSlots().size());
  ASSERT_EQ(list.batches[slot].size(), 1u);
  const auto& bones = list.batches[slot][0];
  EXPECT_EQ(bones.material.x, static_cast<float>(render::Pattern::TwoTone));
  EXPECT_LT(bones.edge.x, 0.5f * bones.color.x);
  // With nobody following the road, it still shows with its scenery; without the key, none.
  f.object("runner").setActive(false);
  builder.build(*f.world, list);
  EXPECT_EQ(list.scenery.size(), 1u);
}

// ---------------------------------------------------------------- the shipped levels

TEST(ShippedScenery, EveryLevelHasSceneryOffItsRoadAndOutOfTheCamerasViewOfEachStop) {
  testing_support::SceneFixture f;
  f.world->load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
  render::LookTable looks;
  looks.build(*f.world->scene());
  const render::Look* groundLook = looks.find("ground");
  ASSERT_NE(groundLook, nullptr);
  const glm::mat4 g =
      f.object("ground").transform().localToWorld() * render::lookMatrix(*groundLook);
  const glm::vec3 a = glm::vec3(g * glm::vec4(-0.5f, -0.5f, -0.5f, 1)),
                  b = glm::vec3(g * glm::vec4(0.5f, 0.5f, 0.5f, 1));
  const std::vector<render::GroundPatch> ground{{glm::min(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)),
                                                 glm::max(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)),
                                                 std::max(a.y, b.y)}};
  // The camera where it is in the runner's space, set down at each stop the way the runner stands.
  const platform::Camera* camera = platform::Camera::mainCamera(*f.world);
  ASSERT_NE(camera, nullptr);
  const platform::GameObject& player = f.object("player");
  const glm::vec3 eyeOffset = glm::vec3(glm::inverse(player.transform().localToWorld()) *
                                        glm::vec4(camera->transform().position(), 1.0f));

  const auto& manager = f.component<game::LevelManager>("gm");
  ASSERT_GE(manager.Allspline.size(), 2u);
  for (std::size_t level = 0; level < manager.Allspline.size(); ++level) {
    platform::Spline* road = manager.Allspline[level].get();
    const render::Look* look = looks.find(road->gameObject().id());
    ASSERT_NE(look, nullptr);
    const SceneryPlan plan = render::planScenery(*f.world, *road, *look, 20.0f, ground);
    const auto items = render::layOutScenery(plan);
    EXPECT_GT(items.size(), 40u) << "level " << level + 1;
    for (const SceneryItem& item : items) {
      EXPECT_GE(flatDistanceToRoad(road->curve().samples(), item.position),
                0.5f * look->width + across(item))
          << "level " << level + 1;
    }
    // Each stop's enemies (feet, middle, head), seen from the camera at the stop.
    std::function<void(const platform::GameObject&)> visit = [&](const platform::GameObject& o) {
      const auto* stop = o.getComponent<game::Gameevent>();
      if (stop != nullptr && stop->Action == game::Gameevent::SomeEnum::stop) {
        const glm::vec3 eye = glm::vec3(o.transform().localToWorld() * glm::vec4(eyeOffset, 1.0f));
        for (const auto& enemy : stop->Allenemy) {
          for (const float h : {0.3f, 1.2f, 2.0f}) {
            const render::SightLine line{eye, enemy->transform().position() + glm::vec3(0, h, 0)};
            for (const SceneryItem& item : items) {
              EXPECT_FALSE(standsIn(item, line))
                  << "level " << level + 1 << ": a piece at (" << item.position.x << ", "
                  << item.position.z << ") hides " << enemy->id();
            }
          }
        }
      }
      for (const platform::GameObject* child : o.children()) visit(*child);
    };
    visit(*manager.Alllevel[level]);
  }
}

}  // namespace

#endif  // INSECT_HAVE_RENDER
