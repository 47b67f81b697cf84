// DrawListBuilder: walks a world once a frame and fills a DrawList: every active object with a 3D
// look at its world matrix, the path the character follows, enemies' faces, particles, dissolves,
// hit flinches, the characters' run and hops, and their shadows. What the scene says about each
// object (its look, the components that change how it is drawn) is looked up once when the scene's
// objects change (a load, a spawn, a removal) and kept; a steady frame only reads transforms and
// states.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/world.h"
#include "render/draw_list.h"
#include "render/look_table.h"
#include "render/mesh_builder.h"
#include "render/scenery_set.h"

namespace platform {
class Animator;
class BodyColliderMarker;
class DissolveActivator;
class ParticleSystem;
class Spline;
class SplineFollower;
class SpriteRenderer;
}  // namespace platform

namespace render {

// Particles of all systems together never go past this many.
inline constexpr std::size_t kMaxParticles = 8192;
inline constexpr float kCharacterShadowRadius = 0.6f;

class DrawListBuilder {
 public:
  DrawListBuilder();

  void build(platform::World& world, DrawList& out);

  // The unit meshes the batches of a DrawList are drawn with, by index.
  [[nodiscard]] const std::vector<MeshSlot>& meshSlots() const noexcept { return slots_; }
  // The path ribbons' geometry, by RibbonDraw::ribbon.
  [[nodiscard]] const std::vector<MeshData>& ribbons() const noexcept { return ribbons_; }
  // The scenery beside each road that has some, by the DrawList's scenery indices.
  [[nodiscard]] const std::vector<ScenerySet>& scenery() const noexcept { return scenery_; }
  // Changes whenever meshSlots(), ribbons() or scenery() change, so that GPU copies know to follow.
  [[nodiscard]] std::uint64_t geometryVersion() const noexcept { return geometryVersion_; }

 private:
  struct Drawable {
    platform::GameObject* object;
    platform::Mat4 lookMatrix;
    glm::vec3 halfExtent;
    bool round;  // a sphere: its bounds are its radius, not a box's corners
    glm::vec4 color;
    std::size_t slot;
    Pattern pattern;
    const platform::DissolveActivator* dissolve;
    const platform::BodyColliderMarker* marker;
    int character;  // index into characters_, or -1
  };
  struct PathDrawable {
    platform::GameObject* object;
    platform::Spline* spline;
    std::size_t ribbon;
    glm::vec4 color;
  };
  struct FaceSprite {
    platform::GameObject* object;
    const platform::SpriteRenderer* renderer;
    const platform::DissolveActivator* dissolve;
    const platform::BodyColliderMarker* marker;
    int character;
  };
  struct Emitter {
    platform::GameObject* object;
    const platform::ParticleSystem* system;
    std::uint32_t seed;
    const platform::BodyColliderMarker* marker;
    int character;
    float gravity;  // the look's: falling particles
    float linger;
  };
  struct ShadowCaster {
    platform::GameObject* object;
    float radius;
    int character;
  };
  // An object with an animation controller, and the hop it is in, if any.
  struct Character {
    platform::GameObject* object;
    const platform::Animator* animator;
    float phase;
    int jumps = 0;  // trigger counts already seen
    int happies = 0;
    double hopStart = -1.0;
    double hopSeconds = 0.0;
    float hopHeight = 0.0f;
    float lift = 0.0f;  // this frame's
    platform::Mat4 motion{1.0f};
  };
  struct GroundArea {
    glm::vec2 min;
    glm::vec2 max;
    float top;
  };

  // Tells scenes apart even if a new one is made where a freed one was.
  struct SceneKey {
    const platform::SceneDescription* scene = nullptr;
    const void* objects = nullptr;
    const void* templates = nullptr;
    std::size_t objectCount = 0;
    std::size_t templateCount = 0;
    bool operator==(const SceneKey&) const = default;
  };
  [[nodiscard]] static SceneKey keyOf(const platform::SceneDescription* scene) noexcept;
  [[nodiscard]] bool upToDate(const platform::World& world) const noexcept;
  void rebuild(platform::World& world);
  void addObject(platform::GameObject& object);
  std::size_t slotFor(const Look& look);
  std::size_t slotOfKind(MeshKind kind);
  std::size_t ribbonFor(platform::GameObject& object, platform::Spline& spline, float width);
  void addGroundArea(const platform::GameObject& object, const Look& look);
  // Lays out the scenery of roads seen for the first time (after every object is added).
  void addScenery(platform::World& world);
  // The top of the highest ground under p and not above it; `fallback` where there is none.
  [[nodiscard]] float groundTopBelow(glm::vec3 p, float fallback) const;

  [[nodiscard]] int characterOf(const platform::GameObject& object) const;
  void moveCharacters(double now);
  // Where a part is drawn: its own matrix after its character's motion and its hit flinch.
  [[nodiscard]] platform::Mat4 motionOf(int character, const platform::BodyColliderMarker* marker,
                                        double now) const;

  void gatherMeshes(double now, DrawList& out) const;
  void gatherPaths(DrawList& out) const;
  void gatherSprites(double now, DrawList& out) const;
  void gatherParticles(double now, DrawList& out) const;
  void gatherShadows(DrawList& out) const;
  [[nodiscard]] platform::Mat4 flinch(const platform::BodyColliderMarker* marker, double now) const;

  SceneKey scene_;
  LookTable looks_;
  // The objects the lists below were made from; the weak pointers keep their memory from being
  // reused, so a changed list is always noticed.
  std::vector<const platform::GameObject*> seen_;
  std::vector<std::weak_ptr<platform::GameObject>> pins_;

  std::vector<Drawable> drawables_;
  std::vector<PathDrawable> paths_;
  std::vector<FaceSprite> sprites_;
  std::vector<Emitter> emitters_;
  std::vector<ShadowCaster> shadowCasters_;
  std::vector<GroundArea> ground_;
  std::vector<platform::SplineFollower*> followers_;
  std::vector<Character> characters_;
  std::vector<Character> previousCharacters_;  // kept across a rebuild for their hops

  std::vector<MeshSlot> slots_;
  std::vector<MeshData> ribbons_;
  std::unordered_map<std::string, std::size_t> ribbonByObject_;
  std::vector<ScenerySet> scenery_;
  std::unordered_map<std::string, int> sceneryByObject_;  // -1: a road without scenery
  std::vector<int> pathScenery_;                          // by paths_ index
  std::uint64_t geometryVersion_ = 1;
  platform::Vec3 cameraPosition_{0.0f};
};

}  // namespace render
