#include "render/draw_list_builder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "flow/vocabulary.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/dissolve.h"
#include "platform/particle_system.h"
#include "platform/ragdoll.h"
#include "platform/rigidbody.h"
#include "platform/spline.h"
#include "platform/sprite.h"
#include "render/character_motion.h"
#include "render/hit_flinch.h"
#include "render/path_ribbon.h"

namespace render {

namespace {
constexpr std::size_t kBoxSlot = 0;
constexpr std::size_t kSphereSlot = 1;
constexpr std::size_t kCylinderSlot = 2;
constexpr std::string_view kGroundTag = "Ground";
// Shadows lie this far above the ground, and fade out as their caster rises this high.
constexpr float kShadowLift = 0.03f;
constexpr float kShadowFadeHeight = 3.0f;
constexpr float kShadowDarkness = 0.45f;
// A face fades out over this part of its head's dissolve.
constexpr float kFaceFadePart = 0.6f;
// The animation parameters that move a character's drawing.
const std::string kRunParameter{game::params::kRun};
const std::string kJumpTrigger{game::params::kJump};
const std::string kHappyTrigger{game::params::kHappy};
// How far the path's strip reaches back behind its start.
constexpr float kPathLeadIn = 20.0f;

// The nearest component of type T on the object or its ancestors, whatever their activity: the
// hierarchy of an object never changes once it is made.
template <class T>
const T* nearestInSelfOrAncestors(const platform::GameObject& object) {
  for (const platform::GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (const T* c = o->getComponent<T>()) return c;
  }
  return nullptr;
}

float dissolveProgress(const platform::DissolveActivator* dissolve, double now) {
  if (dissolve == nullptr || !dissolve->activated()) return -1.0f;
  const double duration = std::max(1e-3, static_cast<double>(dissolve->duration));
  return static_cast<float>(std::max(0.0, (now - dissolve->activatedAt()) / duration));
}

MeshInstance instanceFor(const platform::Mat4& model, glm::vec4 color, Pattern pattern) {
  MeshInstance m{};
  m.model = model;
  // A part shrunk to nothing (scaled down before it goes) has no inverse; it covers no pixel.
  const glm::mat3 linear(model);
  const glm::mat3 normal =
      std::abs(glm::determinant(linear)) > 1e-18f ? glm::inverseTranspose(linear) : glm::mat3(1.0f);
  for (int i = 0; i < 3; ++i) m.normalColumns[i] = glm::vec4(normal[i], 0.0f);
  m.color = color;
  m.dissolve = glm::vec4(0.0f, 0.0f, 0.0f, -1.0f);
  m.edge = glm::vec4(0.0f);
  m.material = glm::vec4(static_cast<float>(pattern), 0.0f, 0.0f, 0.0f);
  return m;
}
}  // namespace

DrawListBuilder::DrawListBuilder() {
  slots_ = {{MeshKind::Box}, {MeshKind::Sphere}, {MeshKind::Cylinder}};
}

DrawListBuilder::SceneKey DrawListBuilder::keyOf(const platform::SceneDescription* scene) noexcept {
  if (scene == nullptr) return {};
  return {scene, scene->objects.data(), scene->templates.data(), scene->objects.size(),
          scene->templates.size()};
}

bool DrawListBuilder::upToDate(const platform::World& world) const noexcept {
  if (keyOf(world.scene()) != scene_) return false;
  const auto& objects = world.objects();
  if (objects.size() != seen_.size()) return false;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].get() != seen_[i]) return false;
  }
  return true;
}

void DrawListBuilder::rebuild(platform::World& world) {
  if (keyOf(world.scene()) != scene_) {
    scene_ = keyOf(world.scene());
    looks_ = LookTable();
    if (world.scene() != nullptr) looks_.build(*world.scene());
    ribbons_.clear();
    ribbonByObject_.clear();
    scenery_.clear();
    sceneryByObject_.clear();
    slots_.resize(3);
    ++geometryVersion_;
  }
  // Hops under way go on through the rebuild (a spawn mid-jump must not cut it short).
  previousCharacters_.swap(characters_);
  characters_.clear();
  seen_.clear();
  pins_.clear();
  drawables_.clear();
  paths_.clear();
  sprites_.clear();
  emitters_.clear();
  shadowCasters_.clear();
  ground_.clear();
  followers_.clear();
  for (const auto& object : world.objects()) {
    seen_.push_back(object.get());
    pins_.push_back(object);
    addObject(*object);
  }
  addScenery(world);
  for (Character& c : characters_) {
    for (const Character& old : previousCharacters_) {
      if (old.animator == c.animator) c = old;
    }
  }
  previousCharacters_.clear();
}

int DrawListBuilder::characterOf(const platform::GameObject& object) const {
  const auto* animator = nearestInSelfOrAncestors<platform::Animator>(object);
  if (animator == nullptr) return -1;
  // Parents are made before their children, so the character is listed already.
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    if (characters_[i].animator == animator) return static_cast<int>(i);
  }
  return -1;
}

void DrawListBuilder::addObject(platform::GameObject& object) {
  // A character first, so that what it carries itself already finds it.
  if (const auto* animator = object.getComponent<platform::Animator>()) {
    Character character{&object, animator,
                        static_cast<float>(particleSeed(object.id()) >> 8) / 16777216.0f};
    // Triggers set before the character was first seen are not played again.
    character.jumps = animator->triggerCount(kJumpTrigger);
    character.happies = animator->triggerCount(kHappyTrigger);
    characters_.push_back(character);
    shadowCasters_.push_back(
        {&object, kCharacterShadowRadius, static_cast<int>(characters_.size()) - 1});
  }
  const int character = characterOf(object);
  const auto* dissolve = nearestInSelfOrAncestors<platform::DissolveActivator>(object);
  const auto* marker = nearestInSelfOrAncestors<platform::BodyColliderMarker>(object);
  const Look* look = looks_.find(object.id());
  for (const auto& c : object.components()) {
    if (auto* follower = dynamic_cast<platform::SplineFollower*>(c.get())) {
      followers_.push_back(follower);
    } else if (auto* sprite = dynamic_cast<const platform::SpriteRenderer*>(c.get())) {
      sprites_.push_back({&object, sprite, dissolve, marker, character});
    } else if (auto* system = dynamic_cast<const platform::ParticleSystem*>(c.get())) {
      emitters_.push_back({&object, system, particleSeed(object.id()), marker, character,
                           look != nullptr ? look->gravity : 0.0f,
                           look != nullptr ? look->linger : 0.0f});
    } else if (look != nullptr && look->shape != LookShape::Path && character < 0 &&
               dynamic_cast<const platform::Rigidbody*>(c.get()) != nullptr) {
      // A prop: its shadow fits its look.
      const glm::vec3 half = lookHalfExtent(*look);
      shadowCasters_.push_back({&object, 1.3f * std::max(half.x, half.z), -1});
    }
  }
  if (look == nullptr || look->shape == LookShape::None) return;
  if (look->shape == LookShape::Path) {
    if (auto* spline = object.getComponent<platform::Spline>()) {
      paths_.push_back({&object, spline, ribbonFor(object, *spline, look->width), look->color});
    }
    return;
  }
  const bool ground = object.tag() == kGroundTag;
  const Pattern pattern = ground                               ? Pattern::Ground
                          : look->shape == LookShape::Skeleton ? Pattern::TwoTone
                                                               : Pattern::Plain;
  drawables_.push_back({&object, lookMatrix(*look), lookHalfExtent(*look),
                        look->shape == LookShape::Sphere, look->color, slotFor(*look), pattern,
                        dissolve, marker, character});
  if (ground && look->shape == LookShape::Box) addGroundArea(object, *look);
}

std::size_t DrawListBuilder::slotFor(const Look& look) {
  switch (look.shape) {
    case LookShape::Box:
      return kBoxSlot;
    case LookShape::Sphere:
      return kSphereSlot;
    case LookShape::Cylinder:
      return kCylinderSlot;
    case LookShape::Skeleton:
      return slotOfKind(MeshKind::Skeleton);
    case LookShape::Capsule:
      break;
    case LookShape::Path:
    case LookShape::None:
      return kBoxSlot;
  }
  // Capsules of the same proportions share a mesh; a hundredth of a diameter is not seen.
  const float length = std::round(capsuleLength(look) * 100.0f) / 100.0f;
  if (length <= 1.0f) return kSphereSlot;
  for (std::size_t i = 3; i < slots_.size(); ++i) {
    if (slots_[i].kind == MeshKind::Capsule && slots_[i].capsuleLength == length) return i;
  }
  slots_.push_back({MeshKind::Capsule, length});
  ++geometryVersion_;
  return slots_.size() - 1;
}

std::size_t DrawListBuilder::slotOfKind(MeshKind kind) {
  for (std::size_t i = 3; i < slots_.size(); ++i) {
    if (slots_[i].kind == kind) return i;
  }
  slots_.push_back({kind});
  ++geometryVersion_;
  return slots_.size() - 1;
}

void DrawListBuilder::addScenery(platform::World& world) {
  pathScenery_.assign(paths_.size(), -1);
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    const PathDrawable& p = paths_[i];
    auto it = sceneryByObject_.find(p.object->id());
    if (it == sceneryByObject_.end()) {
      // Like ribbons, laid out once per scene: later rebuilds (spawns, level changes) keep it.
      int index = -1;
      const Look* look = looks_.find(p.object->id());
      if (look != nullptr && look->scenery.any()) {
        std::vector<GroundPatch> ground;
        for (const GroundArea& g : ground_) ground.push_back({g.min, g.max, g.top});
        const SceneryPlan plan = planScenery(world, *p.spline, *look, kPathLeadIn, ground);
        scenery_.push_back(scenerySetOf(layOutScenery(plan), plan));
        ++geometryVersion_;
        index = static_cast<int>(scenery_.size()) - 1;
      }
      it = sceneryByObject_.emplace(p.object->id(), index).first;
    }
    pathScenery_[i] = it->second;
  }
}

float DrawListBuilder::groundTopBelow(glm::vec3 p, float fallback) const {
  float top = -1e30f;
  for (const GroundArea& g : ground_) {
    if (p.x < g.min.x || p.x > g.max.x || p.z < g.min.y || p.z > g.max.y) continue;
    if (g.top <= p.y + 0.5f) top = std::max(top, g.top);
  }
  return top < -1e29f ? fallback : top;
}

std::size_t DrawListBuilder::ribbonFor(platform::GameObject& object, platform::Spline& spline,
                                       float width) {
  // Splines never move once measured, so a ribbon made once serves every later rebuild.
  auto it = ribbonByObject_.find(object.id());
  if (it != ribbonByObject_.end()) return it->second;
  ribbons_.push_back(buildPathRibbon(spline.curve().samples(), width, kPathLeadIn));
  ++geometryVersion_;
  ribbonByObject_.emplace(object.id(), ribbons_.size() - 1);
  return ribbons_.size() - 1;
}

void DrawListBuilder::addGroundArea(const platform::GameObject& object, const Look& look) {
  const platform::Mat4 m = object.transform().localToWorld() * lookMatrix(look);
  GroundArea area{glm::vec2(1e30f), glm::vec2(-1e30f), -1e30f};
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 local{(corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                          (corner & 4) ? 0.5f : -0.5f};
    const glm::vec3 p = glm::vec3(m * glm::vec4(local, 1.0f));
    area.min = glm::min(area.min, glm::vec2(p.x, p.z));
    area.max = glm::max(area.max, glm::vec2(p.x, p.z));
    area.top = std::max(area.top, p.y);
  }
  ground_.push_back(area);
}

void DrawListBuilder::build(platform::World& world, DrawList& out) {
  out.clear();
  if (!upToDate(world)) rebuild(world);
  if (out.batches.size() != slots_.size()) out.batches.resize(slots_.size());
  if (out.particles.capacity() < kMaxParticles) out.particles.reserve(kMaxParticles);

  platform::Camera* camera = platform::Camera::mainCamera(world);
  if (camera == nullptr) return;
  const platform::Transform& eye = camera->transform();
  out.hasCamera = true;
  out.view = camera->viewMatrix();
  out.projection = camera->projectionMatrix();
  out.cameraPosition = eye.position();
  out.cameraRight = eye.right();
  out.cameraUp = eye.up();
  cameraPosition_ = out.cameraPosition;

  const double now = world.time();
  moveCharacters(now);
  gatherMeshes(now, out);
  gatherPaths(out);
  gatherSprites(now, out);
  gatherParticles(now, out);
  gatherShadows(out);
}

platform::Mat4 DrawListBuilder::flinch(const platform::BodyColliderMarker* marker,
                                       double now) const {
  if (marker == nullptr) return platform::Mat4(1.0f);
  const platform::RagdollManager* manager = marker->manager.get();
  if (manager == nullptr) return platform::Mat4(1.0f);
  const auto& hit = manager->lastHit();
  if (hit.time < 0.0) return platform::Mat4(1.0f);
  const float weight = flinchWeight(now - hit.time, manager->blendBackSeconds);
  if (weight <= 0.0f) return platform::Mat4(1.0f);
  if (std::find(hit.bodyParts.begin(), hit.bodyParts.end(), marker->bodyPartIndex) ==
      hit.bodyParts.end()) {
    return platform::Mat4(1.0f);
  }
  return flinchMatrix(hit.force, weight, marker->transform().position());
}

void DrawListBuilder::moveCharacters(double now) {
  for (Character& c : characters_) {
    c.lift = 0.0f;
    c.motion = platform::Mat4(1.0f);
    if (!c.object->activeInHierarchy()) continue;
    const int jumps = c.animator->triggerCount(kJumpTrigger);
    const int happies = c.animator->triggerCount(kHappyTrigger);
    if (jumps != c.jumps || happies != c.happies) {
      const bool jump = jumps != c.jumps;
      c.hopStart = now;
      c.hopSeconds = jump ? kJumpSeconds : kHappyHopSeconds;
      c.hopHeight = jump ? kJumpHeight : kHappyHopHeight;
      c.jumps = jumps;
      c.happies = happies;
    }
    float lift = c.hopStart >= 0.0 ? hopLift(now - c.hopStart, c.hopSeconds, c.hopHeight) : 0.0f;
    float roll = 0.0f;
    // A frozen controller (speed 0, as in death) stops the run.
    if (c.animator->speed() > 0.0f && c.animator->getBool(kRunParameter)) {
      const RunSway sway = runSway(now, c.phase);
      lift += sway.lift;
      roll = sway.roll;
    }
    if (lift == 0.0f && roll == 0.0f) continue;
    const platform::Transform& t = c.object->transform();
    c.lift = lift;
    c.motion = characterMatrix(t.position(), t.forward(), lift, roll);
  }
}

platform::Mat4 DrawListBuilder::motionOf(int character, const platform::BodyColliderMarker* marker,
                                         double now) const {
  const platform::Mat4 hit = flinch(marker, now);
  if (character < 0) return hit;
  return characters_[static_cast<std::size_t>(character)].motion * hit;
}

void DrawListBuilder::gatherMeshes(double now, DrawList& out) const {
  for (const Drawable& d : drawables_) {
    if (!d.object->activeInHierarchy()) continue;
    const float progress = dissolveProgress(d.dissolve, now);
    // A dissolve that has run its course leaves nothing to draw.
    if (progress >= 1.0f) continue;
    const platform::Mat4 model =
        motionOf(d.character, d.marker, now) * d.object->transform().localToWorld() * d.lookMatrix;
    MeshInstance instance = instanceFor(model, d.color, d.pattern);
    // A skeleton's second tone is the dark of its sockets.
    if (d.pattern == Pattern::TwoTone) instance.edge = glm::vec4(glm::vec3(d.color) * 0.18f, 0.0f);
    if (progress >= 0.0f) {
      // The dissolve eats from the hit point outwards. A hit point inside the shape (the game
      // gives the part's centre) is taken to the side facing the camera, so that the hole opens
      // where the player looks.
      const glm::vec3 centre = glm::vec3(model[3]);
      const glm::vec3 axes[3] = {glm::vec3(model[0]) * 0.5f, glm::vec3(model[1]) * 0.5f,
                                 glm::vec3(model[2]) * 0.5f};
      const float lengths[3] = {glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
      const float inner = std::min({lengths[0], lengths[1], lengths[2]});
      const float outer = d.round ? std::max({lengths[0], lengths[1], lengths[2]})
                                  : std::sqrt(lengths[0] * lengths[0] + lengths[1] * lengths[1] +
                                              lengths[2] * lengths[2]);
      glm::vec3 hit = d.dissolve->hitPosition();
      if (glm::distance(hit, centre) < inner) {
        const glm::vec3 toEye = cameraPosition_ - centre;
        const float len = glm::length(toEye);
        hit = centre + (len > 1e-5f ? toEye / len : glm::vec3(0, 0, -1)) * inner;
      }
      const float e = glm::distance(hit, centre);
      const float nearest = e > outer ? e - outer : std::max(0.0f, inner - e);
      const float farthest = e + outer;
      instance.dissolve = glm::vec4(hit, std::min(progress, 1.0f));
      instance.edge = glm::vec4(d.dissolve->edgeColor, nearest);
      instance.material.y = farthest;
    }
    out.batches[d.slot].push_back(instance);
  }
}

void DrawListBuilder::gatherPaths(DrawList& out) const {
  // Only the path someone runs on is drawn: a scene keeps every level's path, and the unused
  // ones would lie across the current one. A scene where nobody follows a path shows them all.
  bool anyFollowed = false;
  for (const platform::SplineFollower* f : followers_) {
    if (f->gameObject().activeInHierarchy() && f->spline.get() != nullptr) anyFollowed = true;
  }
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    const PathDrawable& p = paths_[i];
    if (!p.object->activeInHierarchy() || ribbons_[p.ribbon].indices.empty()) continue;
    bool followed = !anyFollowed;
    for (const platform::SplineFollower* f : followers_) {
      if (f->gameObject().activeInHierarchy() && f->spline.get() == p.spline) followed = true;
    }
    if (!followed) continue;
    if (pathScenery_[i] >= 0) {
      const auto set = static_cast<std::size_t>(pathScenery_[i]);
      out.scenery.push_back(sceneryInView(scenery_[set], set, cameraPosition_));
    }
    // The ribbon is made from the curve in world space.
    out.ribbons.push_back({p.ribbon, instanceFor(platform::Mat4(1.0f), p.color, Pattern::Path)});
  }
}

void DrawListBuilder::gatherSprites(double now, DrawList& out) const {
  for (const FaceSprite& s : sprites_) {
    if (!s.object->activeInHierarchy()) continue;
    const platform::Sprite* sprite = s.renderer->sprite();
    if (sprite == nullptr || sprite->pixelsPerUnit <= 0.0f) continue;
    const float progress = dissolveProgress(s.dissolve, now);
    if (progress >= kFaceFadePart) continue;
    const platform::Transform& t = s.object->transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const glm::vec2 size = sprite->worldSize() * glm::vec2(scale.x, scale.y);
    if (size.x <= 0.0f || size.y <= 0.0f) continue;
    glm::vec4 uv{0.0f, 1.0f, 1.0f, 0.0f};
    const auto w = static_cast<float>(sprite->texture.width);
    const auto h = static_cast<float>(sprite->texture.height);
    if (w > 0.0f && h > 0.0f) {
      // Sprite rectangles count from the image's bottom left; the image is stored top row first.
      uv = {sprite->rectPosition.x / w, 1.0f - sprite->rectPosition.y / h,
            (sprite->rectPosition.x + sprite->rectSize.x) / w,
            1.0f - (sprite->rectPosition.y + sprite->rectSize.y) / h};
    }
    const glm::vec3 position =
        glm::vec3(motionOf(s.character, s.marker, now) * glm::vec4(t.position(), 1.0f));
    const float alpha = progress < 0.0f ? 1.0f : 1.0f - progress / kFaceFadePart;
    out.sprites.push_back({&sprite->texture.file, position, size, sprite->pivot, uv, alpha});
  }
}

void DrawListBuilder::gatherParticles(double now, DrawList& out) const {
  for (const Emitter& e : emitters_) {
    if (!e.object->activeInHierarchy()) continue;
    const platform::ParticleSystem& s = *e.system;
    const ParticleTiming timing{s.isPlaying(), s.startedAt(), s.stoppedAt(), s.rate, s.lifetime};
    const glm::vec3 origin = glm::vec3(motionOf(e.character, e.marker, now) *
                                       glm::vec4(e.object->transform().position(), 1.0f));
    // A falling burst settles on whatever ground is below it (the body lying there).
    const float floor = e.gravity > 0.0f ? groundTopBelow(origin, 0.0f) : 0.0f;
    appendParticles(timing, {s.size, s.color, e.gravity, floor, e.linger}, e.seed, now, origin,
                    out.particles);
  }
}

void DrawListBuilder::gatherShadows(DrawList& out) const {
  for (const ShadowCaster& c : shadowCasters_) {
    if (!c.object->activeInHierarchy()) continue;
    glm::vec3 p = c.object->transform().position();
    // A hopping character's shadow stays on the ground and fades as it rises.
    if (c.character >= 0) p.y += characters_[static_cast<std::size_t>(c.character)].lift;
    const glm::vec3 scale = glm::abs(c.object->transform().lossyScale());
    const float radius = c.radius * std::max(scale.x, scale.z);
    if (radius <= 1e-3f) continue;
    // The highest ground under the caster and not above it.
    float top = -1e30f;
    for (const GroundArea& g : ground_) {
      if (p.x < g.min.x || p.x > g.max.x || p.z < g.min.y || p.z > g.max.y) continue;
      if (g.top <= p.y + 0.5f) top = std::max(top, g.top);
    }
    if (top < -1e29f) continue;
    const float fade = 1.0f - std::clamp((p.y - top) / kShadowFadeHeight, 0.0f, 1.0f);
    if (fade <= 0.0f) continue;
    out.shadows.push_back({glm::vec4(p.x, top + kShadowLift, p.z, radius),
                           glm::vec4(0.0f, 0.0f, 0.0f, kShadowDarkness * fade)});
  }
}

}  // namespace render
