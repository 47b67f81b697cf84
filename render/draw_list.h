// DrawList: what one frame of the scene pass draws, gathered from the world on the CPU (see
// draw_list_builder.h) and handed to GL in a few instanced draws. Its vectors keep their capacity
// from frame to frame, so a steady frame allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/model_file.h"
#include "render/particle_field.h"
#include "render/scenery_kind.h"

namespace render {

// Surface patterns the lit shader knows.
// TwoTone: a vertex's u mixes the instance's second colour (edge.rgb, at 0) with its colour (at 1).
enum class Pattern { Plain = 0, Ground = 1, Path = 2, TwoTone = 3 };

// One object drawn with a unit mesh. The layout is the instanced vertex attributes' layout.
struct MeshInstance {
  glm::mat4 model;
  glm::vec4 normalColumns[3];  // the normal matrix's columns in xyz
  glm::vec4 color;
  // xyz: the dissolve's hit point in the world; w: its progress 0..1, or below 0 for none.
  glm::vec4 dissolve;
  // rgb: the glowing edge's colour; a: the nearest distance from the hit point to the surface.
  glm::vec4 edge;
  // x: the Pattern; y: the farthest distance from the hit point to the surface.
  glm::vec4 material;
};

enum class MeshKind { Box, Sphere, Cylinder, Capsule, Model, Skeleton };

// A unit mesh the builder asks for: the first three slots are always box, sphere, cylinder;
// each capsule proportion and each static model gets its own slot after them.
struct MeshSlot {
  MeshKind kind;
  float capsuleLength = 1.0f;
  std::size_t model = 0;  // index into DrawListBuilder::models(), for MeshKind::Model
};

// A character model has at most this many parts with their own dissolve (part 0 is the rest).
inline constexpr std::size_t kMaxModelParts = 8;

// One skinned character model, posed: its skinning matrices are DrawList::joints from
// firstJoint on.
struct ModelDraw {
  std::size_t model;  // index into DrawListBuilder::models()
  glm::mat4 world;
  glm::mat3 normal;
  glm::vec4 tint;
  std::size_t firstJoint;
  std::size_t jointCount;
  std::array<float, platform::kMaxModelJoints> jointPart;
  // As MeshInstance::dissolve, edge and material.y, per part.
  std::array<glm::vec4, kMaxModelParts> partDissolve;
  std::array<glm::vec4, kMaxModelParts> partEdge;
  std::array<float, kMaxModelParts> partFar;
  std::size_t triangles;
};

struct RibbonDraw {
  std::size_t ribbon;  // index into DrawListBuilder::ribbons()
  MeshInstance instance;
};

// A camera-facing textured quad (an enemy's face).
struct SpriteDraw {
  const std::string* file;  // relative to the assets folder; owned by the sprite
  glm::vec3 position;       // where the pivot is, in the world
  glm::vec2 size;           // world units
  glm::vec2 pivot;          // 0..1 within the quad
  glm::vec4 uv;             // u0, v0 (bottom left), u1, v1 (top right); v runs down the image
  float alpha;
};

// The part of one road's scenery in view: for each kind of piece, a run of its instances (they
// are kept in order along the road).
struct SceneryDraw {
  std::size_t set;  // index into DrawListBuilder::scenery()
  std::array<std::uint32_t, kSceneryKinds> first{};
  std::array<std::uint32_t, kSceneryKinds> count{};
};

struct DrawList {
  bool hasCamera = false;
  platform::Mat4 view{1.0f};
  platform::Mat4 projection{1.0f};
  platform::Vec3 cameraPosition{0.0f};
  platform::Vec3 cameraRight{1.0f, 0.0f, 0.0f};
  platform::Vec3 cameraUp{0.0f, 1.0f, 0.0f};

  std::vector<std::vector<MeshInstance>> batches;  // one per mesh slot
  std::vector<RibbonDraw> ribbons;
  // The scenery beside the drawn roads.
  std::vector<SceneryDraw> scenery;
  std::vector<SpriteDraw> sprites;
  std::vector<ParticleInstance> particles;
  // Soft round shadows flat on the ground: xyz the centre, w the radius; colour's a the darkness.
  std::vector<ParticleInstance> shadows;
  std::vector<ModelDraw> models;
  std::vector<glm::mat4> joints;

  void clear() noexcept;
  [[nodiscard]] std::size_t meshInstanceCount() const noexcept;
};

}  // namespace render
