#include "render/scenery_set.h"

#include <algorithm>
#include <functional>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "enemies/hostage.h"
#include "enemies/rigidbodyactivate.h"
#include "flow/level_manager.h"
#include "platform/camera.h"
#include "platform/spline.h"
#include "render/scenery_meshes.h"
#include "runner/gameevent.h"

namespace render {

namespace {
// Where the camera may stand at a stop, besides where it stands now relative to the runner:
// behind and above the stop, as a chase camera does.
struct Eye {
  float behind, above;
};
constexpr Eye kEyes[] = {{0.0f, 1.6f}, {4.0f, 3.0f}, {8.0f, 5.0f}, {11.0f, 7.0f}};
// The heights on a person the camera must see: feet, middle, head.
constexpr float kLooks[] = {0.3f, 1.2f, 2.2f};
// How far to stay from each kind of place.
constexpr float kEnemyClearance = 1.2f;
constexpr float kHostageClearance = 1.5f;
constexpr float kPropClearance = 1.2f;
// People farther from a stop than this are not looked at from it.
constexpr float kStopReach = 45.0f;

void eachInSubtree(const platform::GameObject& root,
                   const std::function<void(const platform::GameObject&)>& visit) {
  visit(root);
  for (const platform::GameObject* child : root.children()) eachInSubtree(*child, visit);
}

// The level object that the LevelManager pairs with this road, or null.
const platform::GameObject* levelOf(const platform::World& world, const platform::Spline& road) {
  for (const auto& object : world.objects()) {
    const auto* manager = object->getComponent<game::LevelManager>();
    if (manager == nullptr) continue;
    for (std::size_t i = 0; i < manager->Allspline.size() && i < manager->Alllevel.size(); ++i) {
      if (manager->Allspline[i].get() == &road) return manager->Alllevel[i].get();
    }
  }
  return nullptr;
}

// The camera's place in the runner's space now (the runner being what follows a spline).
bool cameraOffset(platform::World& world, glm::vec3& offset) {
  const platform::Camera* camera = platform::Camera::mainCamera(world);
  if (camera == nullptr) return false;
  for (const auto& object : world.objects()) {
    if (object->getComponent<platform::SplineFollower>() == nullptr) continue;
    const glm::mat4 runner = object->transform().localToWorld();
    offset = glm::vec3(glm::inverse(runner) * glm::vec4(camera->transform().position(), 1.0f));
    return true;
  }
  return false;
}
}  // namespace

SceneryPlan planScenery(platform::World& world, platform::Spline& road, const Look& look,
                        float leadIn, const std::vector<GroundPatch>& ground) {
  SceneryPlan plan;
  plan.road = road.curve().samples();
  plan.roadWidth = look.width;
  plan.leadIn = leadIn;
  plan.density = look.scenery;
  plan.ground = ground;
  const platform::GameObject* level = levelOf(world, road);
  if (level == nullptr) return plan;

  struct Stop {
    glm::mat4 pose;
    glm::vec3 position, forward;
  };
  std::vector<Stop> stops;
  std::vector<glm::vec3> people;
  eachInSubtree(*level, [&](const platform::GameObject& o) {
    const glm::vec3 p = o.transform().position();
    if (const auto* zone = o.getComponent<game::Gameevent>();
        zone != nullptr && zone->Action == game::Gameevent::SomeEnum::stop) {
      stops.push_back({o.transform().localToWorld(), p, o.transform().forward()});
      for (const auto& enemy : zone->Allenemy) {
        if (const platform::GameObject* e = enemy.get()) {
          people.push_back(e->transform().position());
          plan.keepClear.emplace_back(e->transform().position(), kEnemyClearance);
        }
      }
    }
    if (o.getComponent<game::Hostage>() != nullptr) {
      people.push_back(p);
      plan.keepClear.emplace_back(p, kHostageClearance);
    }
    if (o.getComponent<game::Rigidbodyactivate>() != nullptr) {
      plan.keepClear.emplace_back(p, kPropClearance);
    }
  });
  glm::vec3 offset{0.0f};
  const bool haveOffset = cameraOffset(world, offset);
  for (const Stop& stop : stops) {
    std::vector<glm::vec3> eyes;
    glm::vec3 flat = stop.forward;
    flat.y = 0.0f;
    flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : glm::vec3(0, 0, 1);
    for (const Eye& e : kEyes)
      eyes.push_back(stop.position - flat * e.behind + glm::vec3(0, e.above, 0));
    if (haveOffset) eyes.emplace_back(stop.pose * glm::vec4(offset, 1.0f));
    for (const glm::vec3& person : people) {
      if (glm::distance(person, stop.position) > kStopReach) continue;
      for (const glm::vec3& eye : eyes) {
        for (const float h : kLooks) plan.sightLines.push_back({eye, person + glm::vec3(0, h, 0)});
      }
    }
  }
  return plan;
}

ScenerySet scenerySetOf(const std::vector<SceneryItem>& items, const SceneryPlan& plan) {
  ScenerySet set;
  float along = -plan.leadIn;
  for (std::size_t i = 0; i < plan.road.size(); ++i) {
    if (i > 0) along += glm::distance(plan.road[i - 1], plan.road[i]);
    set.road.emplace_back(plan.road[i].x, plan.road[i].z);
    set.roadAlong.push_back(along);
  }
  for (const SceneryItem& item : items) {
    glm::mat4 model = glm::translate(glm::mat4(1.0f), item.position);
    model = glm::rotate(model, item.yaw, glm::vec3(0, 1, 0));
    model = glm::scale(model, glm::vec3(item.scale));
    MeshInstance m{};
    m.model = model;
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    for (int i = 0; i < 3; ++i) m.normalColumns[i] = glm::vec4(normal[i], 0.0f);
    m.color = glm::vec4(item.color, 1.0f);
    m.dissolve = glm::vec4(0.0f, 0.0f, 0.0f, -1.0f);
    m.edge = glm::vec4(kSceneryTrunkColor, 0.0f);
    m.material = glm::vec4(static_cast<float>(Pattern::TwoTone), 0.0f, 0.0f, 0.0f);
    set.instances[static_cast<std::size_t>(item.kind)].push_back(m);
    set.along[static_cast<std::size_t>(item.kind)].push_back(item.along);
  }
  return set;
}

SceneryDraw sceneryInView(const ScenerySet& set, std::size_t index, glm::vec3 eye) {
  SceneryDraw draw;
  draw.set = index;
  // Where along the road the camera is: at its nearest point (the road's first point counts
  // from 0, the lead-in behind it below 0).
  float at = 0.0f;
  float nearest = 1e30f;
  const glm::vec2 flat{eye.x, eye.z};
  for (std::size_t i = 0; i < set.road.size(); ++i) {
    const float d = glm::distance(set.road[i], flat);
    if (d < nearest) {
      nearest = d;
      at = set.roadAlong[i];
    }
  }
  // Before the road's start, the camera is counted as standing at it.
  at = std::max(at, 0.0f);
  for (std::size_t k = 0; k < kSceneryKinds; ++k) {
    const std::vector<float>& along = set.along[k];
    const auto first = std::lower_bound(along.begin(), along.end(), at - kSceneryBehind);
    const auto last = std::upper_bound(first, along.end(), at + kSceneryAhead);
    draw.first[k] = static_cast<std::uint32_t>(first - along.begin());
    draw.count[k] = static_cast<std::uint32_t>(last - first);
  }
  return draw;
}

}  // namespace render
