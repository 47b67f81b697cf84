/*
 * Turns the loosely typed "look" JSON of an object into a Look value, then derives placement
 * matrices and extents from it. Parsing starts from the defaults of Look, and each reader
 * overwrites its field only when the JSON holds a usable value, so bad input falls back instead of
 * failing. The sign fixes at the end of parsing matter to the geometry functions, which use the
 * sizes as they come. Those functions share capsuleLength, so that a capsule's bounds agree with
 * its mesh.
 */
#include "render/look.h"

#include <algorithm>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "render/skeleton_mesh.h"

namespace render {

namespace {
// An unknown name gives None, yet such a look can still be drawn through its model, part, bubble
// or particles.
LookShape shapeNamed(const std::string& name) {
  if (name == "box") return LookShape::Box;
  if (name == "sphere") return LookShape::Sphere;
  if (name == "capsule") return LookShape::Capsule;
  if (name == "cylinder") return LookShape::Cylinder;
  if (name == "path") return LookShape::Path;
  if (name == "skeleton") return LookShape::Skeleton;
  return LookShape::None;
}

// The result tells whether `out` was written; on false it keeps its earlier value, which is how
// defaults survive.
bool readNumber(const nlohmann::json& j, const char* key, float& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  out = it->get<float>();
  return true;
}

// A single number fills all three components: 2 reads as (2, 2, 2). An array is checked whole
// before anything is written, so a bad element can't leave `out` half changed.
void readVec3(const nlohmann::json& j, const char* key, glm::vec3& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_number()) {
    out = glm::vec3(it->get<float>());
    return;
  }
  if (!it->is_array() || it->size() != 3) return;
  for (const auto& v : *it) {
    if (!v.is_number()) return;
  }
  out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

void readColor(const nlohmann::json& j, glm::vec4& out) {
  auto it = j.find("color");
  if (it == j.end() || !it->is_array() || (it->size() != 3 && it->size() != 4)) return;
  // Filled apart from `out` so that a bad component discards the whole colour; with three
  // components alpha stays 1.
  glm::vec4 c{1.0f};
  for (std::size_t i = 0; i < it->size(); ++i) {
    if (!(*it)[i].is_number()) return;
    c[static_cast<int>(i)] = std::clamp((*it)[i].get<float>(), 0.0f, 1.0f);
  }
  out = c;
}
void readScenery(const nlohmann::json& j, SceneryDensity& out) {
  auto it = j.find("scenery");
  if (it == j.end() || !it->is_object()) return;
  for (auto [key, field] : {std::pair{"trees", &out.trees}, std::pair{"rocks", &out.rocks},
                            std::pair{"bushes", &out.bushes}, std::pair{"fences", &out.fences}}) {
    // Clamped only when read, which bounds how much one road can ask for: 25 becomes 10, -1
    // becomes 0.
    if (readNumber(*it, key, *field)) *field = std::clamp(*field, 0.0f, 10.0f);
  }
  auto seed = it->find("seed");
  if (seed != it->end() && seed->is_number_integer()) {
    // Wraps modulo 2^32, so -1 becomes 4294967295.
    out.seed = static_cast<std::uint32_t>(seed->get<std::int64_t>());
  }
}

void readText(const nlohmann::json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_string()) out = it->get<std::string>();
}
}  // namespace

Look parseLook(const nlohmann::json& look) {
  Look l;
  if (!look.is_object()) return l;
  readText(look, "model", l.model);
  readText(look, "part", l.part);
  readText(look, "particleModel", l.particleModel);
  readText(look, "bubble", l.bubble);
  readNumber(look, "modelScale", l.modelScale);
  if (auto it = look.find("trail"); it != look.end() && it->is_boolean()) l.trail = it->get<bool>();
  l.modelScale = std::abs(l.modelScale);
  readNumber(look, "particleScale", l.particleScale);
  l.particleScale = std::abs(l.particleScale);
  auto shape = look.find("shape");
  if (shape != look.end() && shape->is_string()) l.shape = shapeNamed(shape->get<std::string>());
  readColor(look, l.color);
  readVec3(look, "size", l.size);
  readVec3(look, "center", l.center);
  readNumber(look, "radius", l.radius);
  readNumber(look, "height", l.height);
  readNumber(look, "width", l.width);
  readScenery(look, l.scenery);
  readNumber(look, "gravity", l.gravity);
  readNumber(look, "linger", l.linger);
  // Look::drawn tests gravity > 0, so a negative value counts as no gravity.
  l.gravity = std::max(0.0f, l.gravity);
  l.linger = std::max(0.0f, l.linger);
  // Negative sizes would turn meshes inside out; the loader does not check looks.
  l.size = glm::abs(l.size);
  l.radius = std::abs(l.radius);
  l.height = std::abs(l.height);
  l.width = std::abs(l.width);
  return l;
}

// The zero-radius case must return first, as the division needs a radius above 0. Radius 0.25 and
// height 2 give 4; height 0.3 would give 0.6 and is raised to 1.
float capsuleLength(const Look& look) {
  if (look.radius <= 0.0f) return 1.0f;
  return std::max(1.0f, look.height / (2.0f * look.radius));
}

platform::Mat4 lookMatrix(const Look& look) {
  // Scaling is applied to the mesh before this translation, so the centre is not multiplied by the
  // size.
  const platform::Mat4 at = glm::translate(platform::Mat4(1.0f), look.center);
  switch (look.shape) {
    case LookShape::Box:
      return glm::scale(at, look.size);
    case LookShape::Sphere:
      return glm::scale(at, glm::vec3(2.0f * look.radius));
    case LookShape::Capsule:
      // Uniform, to keep the caps round: the height is already in the mesh. With radius 0.25 and
      // height 2, a mesh 4 long scaled by 0.5 ends up 2 long.
      return glm::scale(at, glm::vec3(2.0f * look.radius));
    case LookShape::Cylinder:
      return glm::scale(at, glm::vec3(2.0f * look.radius, look.height, 2.0f * look.radius));
    case LookShape::Skeleton:
      return glm::scale(at, look.size);
    case LookShape::Path:
    case LookShape::None:
      break;
  }
  return platform::Mat4(1.0f);
}

platform::Mat4 modelLookMatrix(const Look& look) {
  return glm::scale(glm::translate(platform::Mat4(1.0f), look.center), glm::vec3(look.modelScale));
}

glm::vec3 lookHalfExtent(const Look& look) {
  switch (look.shape) {
    case LookShape::Box:
      return look.size * 0.5f;
    case LookShape::Sphere:
      return glm::vec3(look.radius);
    case LookShape::Capsule:
      // Using the raised length keeps a short capsule's half height at its radius, never below it.
      return {look.radius, look.radius * capsuleLength(look), look.radius};
    case LookShape::Cylinder:
      return {look.radius, look.height * 0.5f, look.radius};
    case LookShape::Skeleton:
      return skeletonHalfExtent() * look.size;
    case LookShape::Path:
    case LookShape::None:
      break;
  }
  return glm::vec3(0.0f);
}

}  // namespace render
