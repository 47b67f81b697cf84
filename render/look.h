// Look: how the scene file says an object is drawn ("look": shape, colour and the shape's sizes,
// or a model file), read into a plain value, and the matrix that takes the renderer's unit meshes
// to that shape in the object's own space. Looks drawn by the user-interface pass read as no 3D
// shape.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace render {

enum class LookShape { None, Box, Sphere, Capsule, Cylinder, Path, Skeleton };

// What grows along a path look's road (its "scenery" key): how many of each kind per 10 units of
// road on each side, and the seed that places them. The renderer places them (scenery_layout.h).
struct SceneryDensity {
  float trees = 0.0f;
  float rocks = 0.0f;
  float bushes = 0.0f;
  float fences = 0.0f;
  std::uint32_t seed = 1;
  [[nodiscard]] bool any() const noexcept {
    return trees > 0.0f || rocks > 0.0f || bushes > 0.0f || fences > 0.0f;
  }
};

struct Look {
  LookShape shape = LookShape::None;
  glm::vec4 color{1.0f};
  glm::vec3 size{1.0f};    // box: full sizes
  glm::vec3 center{0.0f};  // offset of the shape in the object's space
  float radius = 0.5f;     // sphere, capsule, cylinder
  float height = 2.0f;     // capsule (end to end), cylinder
  float width = 2.0f;      // path: the ribbon's width
  SceneryDensity scenery;  // path: what stands beside it
  // Particles of a ParticleSystem on the object fall with this acceleration and settle on the
  // ground below, staying `linger` seconds past their lifetime (0: they buzz about in place).
  float gravity = 0.0f;
  float linger = 0.0f;

  // A model file (relative to the assets folder) drawn instead of the shape; the shape stays as
  // what is drawn when the file cannot be used.
  std::string model;
  float modelScale = 1.0f;
  // This object is the named joint's part of its nearest ancestor's character model: the model
  // draws it (its dissolve, its hit flinch), and its own shape only shows without the model.
  std::string part;
  // Each particle of the object's particle system is drawn as this model, this big.
  std::string particleModel;
  float particleScale = 0.5f;
  // The model turns to face where the object moves and leaves a short trail (a thrown insect).
  bool trail = false;
  // An image shown above the object, always facing the camera (a hostage's call for help).
  std::string bubble;

  // True when the look draws anything in the 3D scene.
  [[nodiscard]] bool drawn() const noexcept {
    return shape != LookShape::None || !model.empty() || !part.empty() || !particleModel.empty() ||
           !bubble.empty() || gravity > 0.0f;
  }
};

// Missing keys take the defaults above; values of the wrong kind are ignored the same way, so a
// look never stops the game from drawing.
[[nodiscard]] Look parseLook(const nlohmann::json& look);

// The unit meshes: a box and a cylinder span -0.5..0.5 on every axis, a sphere has diameter 1, a
// capsule has diameter 1 and a length of capsuleLength(look) along y, all centred on the origin;
// a skeleton is a figure's bones at their own size (skeleton_mesh.h), scaled by `size`.
[[nodiscard]] platform::Mat4 lookMatrix(const Look& look);
// A model look's placement in the object's space: moved by its centre, scaled by modelScale.
[[nodiscard]] platform::Mat4 modelLookMatrix(const Look& look);
// A capsule's end-to-end length over its diameter (at least 1: shorter is a sphere).
[[nodiscard]] float capsuleLength(const Look& look);
// Half the extent of the look along each of the object's axes, around its centre.
[[nodiscard]] glm::vec3 lookHalfExtent(const Look& look);

}  // namespace render
