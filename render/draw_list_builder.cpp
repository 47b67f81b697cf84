/*
 * Turns the world's objects into one frame's DrawList. build() checks whether the scene or the
 * object list has changed and, if so, has rebuild() sort every object into flat lists of
 * drawables, characters, sprites, emitters and shadow casters. The gather passes then walk those
 * lists and read the current transforms and components. Their order matters: moveCharacters() sets
 * the hop and sway that later passes read through motionOf(), and gatherModels() poses the skins
 * and sets the drawn flags that gatherSprites() needs. Mesh slots, ribbons and scenery last until
 * the scene changes, and geometryVersion_ rises when such geometry is added or dropped.
 */
#include "render/draw_list_builder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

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
#include "render/feedback_scene.h"
#include "render/hit_flinch.h"
#include "render/path_ribbon.h"
#include "render/scene_style.h"

namespace render {

namespace {
// These three match the order in which the constructor fills slots_; slotFor() returns them
// without a search.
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
const std::string kShootTrigger{game::params::kShoot};
const std::string kShootRightParameter{game::params::kShootadroite};
const std::string kEnemyTag{game::tags::kEnemy};
// A character model's bounds for culling: a sphere this big around its middle.
constexpr float kCharacterCullRadius = 1.8f;
// In the model's own space: gatherModels() carries this point through the model's world matrix, so
// it scales with the figure.
constexpr float kCharacterMiddle = 1.0f;
// Measured from the camera to the model's middle.
constexpr float kCharacterDrawDistance = 0.7f * style::kFogEnd;
// A hostage's call for help floats this high over its feet, this big.
constexpr float kBubbleHeight = 2.45f;
constexpr glm::vec2 kBubbleSize{1.3f, 0.81f};
// A swarm draws at most its newest this many particles as models: the rest of them add little
// to what the eye reads and cost a model each.
constexpr std::size_t kMaxModelParticles = 16;
// A flying model's trail: this many puffs, this far apart.
constexpr int kTrailPuffs = 6;
constexpr float kTrailSpacing = 0.16f;
// How far the path's strip reaches back behind its start.
constexpr float kPathLeadIn = 20.0f;

// The nearest component of type T on the object or its ancestors, whatever their activity: the
// hierarchy of an object never changes once it is made.
template <class T>
const T* nearestInSelfOrAncestors(const platform::GameObject& object) {
  // The walk starts at the object itself, so its own component wins over an ancestor's.
  for (const platform::GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (const T* c = o->getComponent<T>()) return c;
  }
  return nullptr;
}

// Gives -1 when no dissolve is running, else the time since activation over the duration: 0.5 s
// into a 2 s dissolve is 0.25. The result is not capped at 1, so callers can tell a finished
// dissolve. A duration of zero counts as a millisecond, which avoids a division by zero.
float dissolveProgress(const platform::DissolveActivator* dissolve, double now) {
  if (dissolve == nullptr || !dissolve->activated()) return -1.0f;
  const double duration = std::max(1e-3, static_cast<double>(dissolve->duration));
  return static_cast<float>(std::max(0.0, (now - dissolve->activatedAt()) / duration));
}

// The dissolve of a shape at `model` eaten from its activator's hit point: the instance's
// dissolve, edge and farthest reach (see MeshInstance). The dissolve eats from the hit point
// outwards. A hit point inside the shape (the game gives the part's centre) is taken to the side
// facing the camera, so that the hole opens where the player looks.
void dissolveOf(const platform::DissolveActivator& dissolve, float progress,
                const platform::Mat4& model, bool round, glm::vec3 eye, glm::vec4& outDissolve,
                glm::vec4& outEdge, float& outFarthest) {
  // The unit meshes span -0.5 to 0.5, so half of each matrix column is a half axis in the world.
  // The smallest half axis is the inner radius; the outer one reaches a box's corner, or a round
  // shape's longest half axis. A box scaled 2, 4, 4 has inner 1 and outer sqrt(1 + 4 + 4) = 3.
  const glm::vec3 centre = glm::vec3(model[3]);
  const glm::vec3 axes[3] = {glm::vec3(model[0]) * 0.5f, glm::vec3(model[1]) * 0.5f,
                             glm::vec3(model[2]) * 0.5f};
  const float lengths[3] = {glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
  const float inner = std::min({lengths[0], lengths[1], lengths[2]});
  const float outer =
      round
          ? std::max({lengths[0], lengths[1], lengths[2]})
          : std::sqrt(lengths[0] * lengths[0] + lengths[1] * lengths[1] + lengths[2] * lengths[2]);
  glm::vec3 hit = dissolve.hitPosition();
  // A hit point nearer the centre than the inner radius is moved out to that radius, towards the
  // eye. An eye exactly at the centre gives no direction, so -z is used instead.
  if (glm::distance(hit, centre) < inner) {
    const glm::vec3 toEye = eye - centre;
    const float len = glm::length(toEye);
    hit = centre + (len > 1e-5f ? toEye / len : glm::vec3(0, 0, -1)) * inner;
  }
  const float e = glm::distance(hit, centre);
  // Both distances come from the two radii, not from the real surface. For the 2, 4, 4 box with
  // its hit point moved to the inner radius, e is 1, so the nearest distance is 0 and the farthest
  // is 1 + 3 = 4.
  const float nearest = e > outer ? e - outer : std::max(0.0f, inner - e);
  // A part of a character model can arrive here with a progress above 1, as gatherModels() does
  // not skip finished dissolves.
  outDissolve = glm::vec4(hit, std::min(progress, 1.0f));
  outEdge = glm::vec4(dissolve.edgeColor, nearest);
  outFarthest = e + outer;
}

// True when a sphere is at least partly inside the view of `viewProjection`.
bool sphereInView(const glm::mat4& viewProjection, glm::vec3 centre, float radius) {
  // glm matrices are indexed by column, so the transpose makes t[0] to t[3] the rows. Row 3 plus
  // or minus another row gives a clip plane whose positive side faces into the view.
  const glm::mat4 t = glm::transpose(viewProjection);
  const glm::vec4 planes[] = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                              t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (const glm::vec4& p : planes) {
    const float len = glm::length(glm::vec3(p));
    // The planes are not normalised, so the signed distance is divided by the normal's length. A
    // sphere is turned down only when it lies wholly behind one plane; one just outside a corner
    // of the view can still pass, which costs a draw but never loses a visible object.
    if (len > 0.0f && (glm::dot(glm::vec3(p), centre) + p.w) / len < -radius) return false;
  }
  return true;
}

// Makes an instance without a dissolve: progress -1, a black edge and the pattern's number in
// material.x. Callers that need a dissolve or a second tone overwrite those fields afterwards.
MeshInstance instanceFor(const platform::Mat4& model, glm::vec4 color, Pattern pattern) {
  MeshInstance m{};
  m.model = model;
  // A part shrunk to nothing (scaled down before it goes) has no inverse; it covers no pixel.
  const glm::mat3 linear(model);
  // Normals take the inverse transpose, as the plain matrix would tilt them on an unevenly scaled
  // shape. The determinant is a volume, so the limit is tiny: a uniform scale of 1e-7 gives 1e-21
  // and falls back to the identity.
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

// Tells scenes apart by address and by where their object and template arrays lie and how long
// they are, so another scene placed at the same address is normally noticed too. No scene gives
// the default key.
DrawListBuilder::SceneKey DrawListBuilder::keyOf(const platform::SceneDescription* scene) noexcept {
  if (scene == nullptr) return {};
  return {scene, scene->objects.data(), scene->templates.data(), scene->objects.size(),
          scene->templates.size()};
}

// Compares the object pointers one by one and in order, so a spawn, a removal or a reordering each
// calls for a rebuild. Switching an object on or off does not: the gather passes test activity
// every frame.
bool DrawListBuilder::upToDate(const platform::World& world) const noexcept {
  if (keyOf(world.scene()) != scene_) return false;
  const auto& objects = world.objects();
  if (objects.size() != seen_.size()) return false;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].get() != seen_[i]) return false;
  }
  return true;
}

// Sorts all objects afresh. Looks, ribbons, scenery and the extra mesh slots go only when the
// scene key changes, while the per-object lists are made anew each time; hops and clips under way
// are then copied over from the previous lists.
void DrawListBuilder::rebuild(platform::World& world) {
  if (keyOf(world.scene()) != scene_) {
    scene_ = keyOf(world.scene());
    looks_ = LookTable();
    if (world.scene() != nullptr) looks_.build(*world.scene());
    ribbons_.clear();
    ribbonByObject_.clear();
    scenery_.clear();
    sceneryByObject_.clear();
    // Box, sphere and cylinder stay; capsule, model and skeleton slots are added again as objects
    // ask for them. models_ is not cleared, so loaded models keep their indices.
    slots_.resize(3);
    ++geometryVersion_;
  }
  // Hops under way go on through the rebuild (a spawn mid-jump must not cut it short).
  previousCharacters_.swap(characters_);
  characters_.clear();
  previousModels_.swap(modelCharacters_);
  modelCharacters_.clear();
  bubbles_.clear();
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
  // Must follow the loop, because the scenery is planned from the finished paths_ and ground_
  // lists.
  addScenery(world);
  for (Character& c : characters_) {
    for (const Character& old : previousCharacters_) {
      // The whole record is taken over, trigger counts included, so a trigger that has already
      // started its hop does not start it again. The character keeps its new place in the list,
      // which other entries refer to by index.
      if (old.animator == c.animator) c = old;
    }
  }
  previousCharacters_.clear();
  for (ModelCharacter& m : modelCharacters_) {
    // Parts join their model while the objects are being added, so joints can be shared out only
    // now.
    assignJointParts(m);
    // Clips under way go on through the rebuild, as hops do.
    for (const ModelCharacter& old : previousModels_) {
      // Only the clip state is copied. The character index and the parts were worked out in this
      // rebuild, and the old ones may no longer fit the new lists.
      if (old.object != m.object || old.model != m.model) continue;
      m.player = old.player;
      m.shoots = old.shoots;
      m.jumps = old.jumps;
      m.lastHit = old.lastHit;
      m.oneShot = old.oneShot;
      m.oneShotStart = old.oneShotStart;
    }
  }
  previousModels_.clear();
}

// Decides which part's dissolve eats each joint. With part 1 on the spine and part 2 on an arm,
// the hand below the arm gets 2, the neck below the spine gets 1, and the hips above the spine get
// 1 as well. A model without parts keeps 0 throughout. The numbers are stored as floats because
// ModelDraw hands them on that way.
void DrawListBuilder::assignJointParts(ModelCharacter& m) const {
  const auto& joints = models_.at(m.model).data.joints;
  const std::size_t n = std::min(joints.size(), m.jointPart.size());
  std::array<int, platform::kMaxModelJoints> claimed{};
  claimed.fill(0);
  for (std::size_t p = 1; p < m.partCount; ++p) {
    // Zero marks an unclaimed joint, which works because real parts count from 1. If two parts
    // name the same joint, the later one takes it.
    claimed[static_cast<std::size_t>(m.parts[p].joint)] = static_cast<int>(p);
  }
  auto descends = [&joints](std::size_t j, std::size_t ancestor) {
    // A negative parent marks a root and ends the climb. A joint counts as its own descendant
    // here.
    for (int k = static_cast<int>(j); k >= 0; k = joints[static_cast<std::size_t>(k)].parent) {
      if (static_cast<std::size_t>(k) == ancestor) return true;
    }
    return false;
  };
  // A joint goes with the nearest part above it; one with no part above (the hips) goes with
  // the first part below it, so that nothing is left standing when every part has been eaten.
  for (std::size_t j = 0; j < n; ++j) {
    int part = 0;
    for (int k = static_cast<int>(j); k >= 0 && part == 0;
         k = joints[static_cast<std::size_t>(k)].parent) {
      part = claimed[static_cast<std::size_t>(k)];
    }
    // Looks only at joints after j, which relies on the model listing parents before their
    // children.
    for (std::size_t d = j + 1; d < n && part == 0; ++d) {
      if (claimed[d] != 0 && descends(d, j)) part = claimed[d];
    }
    m.jointPart[j] = static_cast<float>(part);
  }
}

// Finds or adds the slot of a model, so that all its instances share one batch. Slots are added
// only during a rebuild, before build() sizes the batches, so a stored slot number is a valid
// batch index in the gather passes.
std::size_t DrawListBuilder::slotForModel(std::size_t model) {
  for (std::size_t i = 3; i < slots_.size(); ++i) {
    if (slots_[i].kind == MeshKind::Model && slots_[i].model == model) return i;
  }
  slots_.push_back({MeshKind::Model, 1.0f, model});
  ++geometryVersion_;
  return slots_.size() - 1;
}

// Returns false when the asset cannot be used, and addObject() then goes on to the look's part or
// plain shape. A skinned model on an object with its own animator becomes a ModelCharacter, posed
// each frame; any other usable model becomes an instanced Drawable.
bool DrawListBuilder::addModel(platform::GameObject& object, const Look& look, int character) {
  const auto* animator = object.getComponent<platform::Animator>();
  const std::size_t before = models_.size();
  const std::size_t index = models_.load(look.model, animator != nullptr);
  // A grown list means the model was not loaded before, so there is new geometry.
  if (models_.size() != before) ++geometryVersion_;
  const ModelAsset& asset = models_.at(index);
  if (!asset.usable()) return false;
  if (animator != nullptr && asset.data.skinned()) {
    ModelCharacter m;
    m.object = &object;
    m.model = index;
    m.character = character;
    m.ragdoll = object.getComponent<platform::RagdollManager>();
    m.lookMatrix = modelLookMatrix(look);
    // Picks the running clip in poseModel(): "charge" for enemies, "run" for everyone else.
    m.charges = object.tag() == kEnemyTag;
    // Triggers set before the character was first seen are not played again.
    m.shoots = animator->triggerCount(kShootTrigger);
    m.jumps = animator->triggerCount(kJumpTrigger);
    // Likewise, a hit already on record starts no flinch clip; poseModel() waits for a later time.
    if (m.ragdoll != nullptr) m.lastHit = m.ragdoll->lastHit().time;
    modelCharacters_.push_back(m);
    return true;
  }
  // A prop, or a skinned model on something without clips: drawn as it stands, instanced.
  drawables_.push_back({&object, modelLookMatrix(look), glm::vec3(0.5f * look.modelScale), true,
                        glm::vec4(1.0f), slotForModel(index), Pattern::Plain,
                        nearestInSelfOrAncestors<platform::DissolveActivator>(object),
                        nearestInSelfOrAncestors<platform::BodyColliderMarker>(object), character,
                        look.trail});
  return true;
}

// Attaches a body part to the nearest model character above it. The part is then not drawn itself;
// its dissolve eats the joints that assignJointParts() gives it. Returns false, so that the part's
// own shape is drawn, when there is no such character, the model has no joint of that name, or the
// part array is full. Parents must be added before children for the search to succeed.
bool DrawListBuilder::addModelPart(platform::GameObject& object, const Look& look) {
  for (const platform::GameObject* o = object.parent(); o != nullptr; o = o->parent()) {
    for (ModelCharacter& m : modelCharacters_) {
      if (m.object != o) continue;
      const int joint = models_.at(m.model).data.jointIndex(look.part);
      if (joint < 0 || m.partCount >= kMaxModelParts) return false;
      m.parts[m.partCount++] = {&object,
                                nearestInSelfOrAncestors<platform::DissolveActivator>(object),
                                nearestInSelfOrAncestors<platform::BodyColliderMarker>(object),
                                lookMatrix(look),
                                look.shape == LookShape::Sphere,
                                joint};
      return true;
    }
  }
  return false;
}

// Climbs from the object to the first look that names a part, then on to the model character that
// carries it. The model index stays -1 unless that character has a joint of the part's name, so a
// caller needs to test only the model before using the joint.
void DrawListBuilder::partOwner(const platform::GameObject& object, int& model, int& joint) const {
  model = -1;
  joint = -1;
  std::string_view part;
  for (const platform::GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (part.empty()) {
      if (const Look* look = looks_.find(o->id()); look != nullptr && !look->part.empty()) {
        part = look->part;
      }
      // The object that names the part is not itself tried as the character; that search begins at
      // its parent.
      continue;
    }
    for (std::size_t i = 0; i < modelCharacters_.size(); ++i) {
      if (modelCharacters_[i].object != o) continue;
      joint = models_.at(modelCharacters_[i].model).data.jointIndex(part);
      if (joint >= 0) model = static_cast<int>(i);
      return;
    }
  }
}

// Gives the place in characters_ of the nearest animator at or above the object, or -1 if there is
// none. An index is kept instead of a pointer because characters_ still grows while objects are
// added.
int DrawListBuilder::characterOf(const platform::GameObject& object) const {
  const auto* animator = nearestInSelfOrAncestors<platform::Animator>(object);
  if (animator == nullptr) return -1;
  // Parents are made before their children, so the character is listed already.
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    if (characters_[i].animator == animator) return static_cast<int>(i);
  }
  return -1;
}

// Files one object under everything it needs. Followers, sprites and emitters are listed even
// without a look. The look then chooses one way to draw the object, trying its model, then its
// part, then its plain shape, and moving on when one cannot be used.
void DrawListBuilder::addObject(platform::GameObject& object) {
  // A character first, so that what it carries itself already finds it.
  if (const auto* animator = object.getComponent<platform::Animator>()) {
    // The last value is the phase of the running sway, taken from the object's id so that
    // characters do not all sway in step. Dropping 8 bits of a 32-bit seed leaves 24, which a
    // float holds exactly, and dividing by 2^24 gives a value from 0 to just under 1.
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
  int particleSlot = -1;
  if (look != nullptr && !look->particleModel.empty()) {
    const std::size_t before = models_.size();
    const std::size_t index = models_.load(look->particleModel, false);
    if (models_.size() != before) ++geometryVersion_;
    // The slot stays -1 if the model cannot be used, and gatherParticles() then draws plain
    // particles.
    if (models_.at(index).usable()) particleSlot = static_cast<int>(slotForModel(index));
  }
  for (const auto& c : object.components()) {
    if (auto* follower = dynamic_cast<platform::SplineFollower*>(c.get())) {
      followers_.push_back(follower);
    } else if (auto* sprite = dynamic_cast<const platform::SpriteRenderer*>(c.get())) {
      FaceSprite face{&object, sprite, dissolve, marker, character};
      partOwner(object, face.model, face.joint);
      sprites_.push_back(face);
    } else if (auto* system = dynamic_cast<const platform::ParticleSystem*>(c.get())) {
      emitters_.push_back({&object, system, particleSeed(object.id()), marker, character,
                           particleSlot, look != nullptr ? look->particleScale : 1.0f,
                           look != nullptr ? look->gravity : 0.0f,
                           look != nullptr ? look->linger : 0.0f});
    } else if (look != nullptr && look->shape != LookShape::Path && character < 0 &&
               dynamic_cast<const platform::Rigidbody*>(c.get()) != nullptr) {
      // A prop: its shadow fits its look.
      const glm::vec3 half = lookHalfExtent(*look);
      // The radius is 1.3 times the wider horizontal half extent: a prop 1 by 0.6 across gets 1.3
      // * 0.5 = 0.65, whatever its height. The -1 says that no hop lifts it. Bodies belonging to a
      // character are left out, as the character casts its own shadow.
      shadowCasters_.push_back({&object, 1.3f * std::max(half.x, half.z), -1});
    }
  }
  if (look == nullptr) return;
  // The pointer reaches into looks_, which is replaced only when the scene changes, and bubbles_
  // is refilled in that same rebuild.
  if (!look->bubble.empty()) bubbles_.push_back({&object, &look->bubble});
  if (!look->model.empty() && addModel(object, *look, character)) return;
  if (!look->part.empty() && addModelPart(object, *look)) return;
  if (look->shape == LookShape::None) return;
  // A path becomes a ribbon and never a mesh; without a spline it draws nothing.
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
                        dissolve, marker, character, false});
  // Only a box is recorded as ground, since its area is measured from box corners. Shadows,
  // falling particles and scenery all rely on this list.
  if (ground && look->shape == LookShape::Box) addGroundArea(object, *look);
}

// Maps a plain shape to its mesh slot, adding a slot for the skeleton or a new capsule proportion.
// Only the capsule case leaves the switch.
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
  // A capsule no longer than its diameter is a sphere.
  if (length <= 1.0f) return kSphereSlot;
  for (std::size_t i = 3; i < slots_.size(); ++i) {
    // Both sides went through the same rounding, so an exact comparison works: lengths 1.231 and
    // 1.234 both become 1.23 and share a slot.
    if (slots_[i].kind == MeshKind::Capsule && slots_[i].capsuleLength == length) return i;
  }
  slots_.push_back({MeshKind::Capsule, length});
  ++geometryVersion_;
  return slots_.size() - 1;
}

// Meant for kinds with a single mesh, such as the skeleton. Capsules and models also differ by
// length or model index and need their own searches.
std::size_t DrawListBuilder::slotOfKind(MeshKind kind) {
  for (std::size_t i = 3; i < slots_.size(); ++i) {
    if (slots_[i].kind == kind) return i;
  }
  slots_.push_back({kind});
  ++geometryVersion_;
  return slots_.size() - 1;
}

// Fills pathScenery_ in step with paths_: entry i is the index of that path's set in scenery_, or
// -1 for none. The -1 is remembered by object id too, so a path without scenery is not examined
// again until the scene changes.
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
        // The plan uses the ground areas known when the path is first met; the finished layout is
        // then kept as it is.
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

// Gives the highest ground whose rectangle holds the point and whose top is at most 0.5 above it,
// so a point sunk slightly into the ground still finds it. With tops at 0 and 2, a point at height
// 1 gets 0 and one at 1.6 gets 2. Without any match the fallback is returned.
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
  // The width is not part of the key, so the one given first stays in force. An index is returned
  // because ribbons_ can move its contents as it grows.
  if (it != ribbonByObject_.end()) return it->second;
  ribbons_.push_back(buildPathRibbon(spline.curve().samples(), width, kPathLeadIn));
  ++geometryVersion_;
  ribbonByObject_.emplace(object.id(), ribbons_.size() - 1);
  return ribbons_.size() - 1;
}

// Carries the unit box's eight corners into the world and keeps their x-z bounds and greatest
// height. A turned or tilted box therefore counts as a level patch along the axes: one 10 by 10
// turned by 45 degrees covers about 14.1 by 14.1.
void DrawListBuilder::addGroundArea(const platform::GameObject& object, const Look& look) {
  const platform::Mat4 m = object.transform().localToWorld() * lookMatrix(look);
  // The bounds start inside out, so the first corner sets them all.
  GroundArea area{glm::vec2(1e30f), glm::vec2(-1e30f), -1e30f};
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of the number picks a side on one axis: corner 5, binary 101, is +x, -y, +z.
    const glm::vec3 local{(corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                          (corner & 4) ? 0.5f : -0.5f};
    const glm::vec3 p = glm::vec3(m * glm::vec4(local, 1.0f));
    area.min = glm::min(area.min, glm::vec2(p.x, p.z));
    area.max = glm::max(area.max, glm::vec2(p.x, p.z));
    area.top = std::max(area.top, p.y);
  }
  ground_.push_back(area);
}

// Fills the list for this frame. It is cleared first, so a world without a main camera yields an
// empty list whose hasCamera is false. The world is not const because a rebuild may need to change
// its objects' splines or scenery inputs.
void DrawListBuilder::build(platform::World& world, DrawList& out, const FeedbackFrame* feedback) {
  out.clear();
  // Kept for the gather passes, which skip the hit effects when it is null.
  feedback_ = feedback;
  if (!upToDate(world)) rebuild(world);
  // A rebuild may have added or dropped slots, and gatherMeshes() and gatherParticles() index the
  // batches by slot number.
  if (out.batches.size() != slots_.size()) out.batches.resize(slots_.size());
  // Besides avoiding growth, this sets the limit for trail puffs: trailed() stops at the vector's
  // capacity.
  if (out.particles.capacity() < kMaxParticles) out.particles.reserve(kMaxParticles);
  if (out.models.capacity() < modelCharacters_.size()) out.models.reserve(modelCharacters_.size());
  if (out.joints.capacity() < modelCharacters_.size() * platform::kMaxModelJoints) {
    out.joints.reserve(modelCharacters_.size() * platform::kMaxModelJoints);
  }
  if (particleScratch_.capacity() < kMaxParticlesPerSystem) {
    particleScratch_.reserve(kMaxParticlesPerSystem);
  }

  platform::Camera* camera = platform::Camera::mainCamera(world);
  if (camera == nullptr) return;
  const platform::Transform& eye = camera->transform();
  out.hasCamera = true;
  out.view = camera->viewMatrix();
  out.projection = camera->projectionMatrix();
  out.cameraPosition = eye.position();
  out.cameraRight = eye.right();
  out.cameraUp = eye.up();
  if (feedback != nullptr) applyCameraFeedback(*feedback, out);
  // Read back after the camera feedback, so that distance culling, dissolves and scenery use the
  // same eye as the picture.
  cameraPosition_ = out.cameraPosition;

  const double now = world.time();
  moveCharacters(now);
  gatherModels(now, out.projection * out.view, out);
  gatherMeshes(now, out);
  gatherPaths(out);
  gatherSprites(now, out);
  gatherParticles(now, out);
  gatherShadows(out);
}

// Gives the identity unless the marker's body part is among those named by its ragdoll's last hit
// and the reaction still has weight. Otherwise the part is pushed about the marker's own position.
platform::Mat4 DrawListBuilder::flinch(const platform::BodyColliderMarker* marker,
                                       double now) const {
  if (marker == nullptr) return platform::Mat4(1.0f);
  const platform::RagdollManager* manager = marker->manager.get();
  if (manager == nullptr) return platform::Mat4(1.0f);
  const auto& hit = manager->lastHit();
  // A negative time means that no hit has been taken yet.
  if (hit.time < 0.0) return platform::Mat4(1.0f);
  const float weight = flinchWeight(now - hit.time, manager->blendBackSeconds);
  if (weight <= 0.0f) return platform::Mat4(1.0f);
  if (std::find(hit.bodyParts.begin(), hit.bodyParts.end(), marker->bodyPartIndex) ==
      hit.bodyParts.end()) {
    return platform::Mat4(1.0f);
  }
  return flinchMatrix(hit.force, weight, marker->transform().position());
}

// Works out each character's lift and motion for the frame from its hop and its running sway. Both
// are reset first, so an idle or inactive character has the identity. Triggers are not looked at
// while it is inactive; a count that changed meanwhile starts a hop when it is active again.
void DrawListBuilder::moveCharacters(double now) {
  for (Character& c : characters_) {
    c.lift = 0.0f;
    c.motion = platform::Mat4(1.0f);
    if (!c.object->activeInHierarchy()) continue;
    const int jumps = c.animator->triggerCount(kJumpTrigger);
    const int happies = c.animator->triggerCount(kHappyTrigger);
    // The counts are tested for a difference only, so several triggers between two frames start
    // one hop. If both kinds came, the jump wins, and storing both counts keeps the other from
    // firing next frame.
    if (jumps != c.jumps || happies != c.happies) {
      const bool jump = jumps != c.jumps;
      c.hopStart = now;
      c.hopSeconds = jump ? kJumpSeconds : kHappyHopSeconds;
      c.hopHeight = jump ? kJumpHeight : kHappyHopHeight;
      c.jumps = jumps;
      c.happies = happies;
    }
    // A negative start means that no hop has begun; one that has ended relies on hopLift() for its
    // height.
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

// The matrix on the right acts first, so the flinch moves the part before the whole character hops
// or sways. A null marker leaves the flinch out.
platform::Mat4 DrawListBuilder::motionOf(int character, const platform::BodyColliderMarker* marker,
                                         double now) const {
  const platform::Mat4 hit = flinch(marker, now);
  if (character < 0) return hit;
  return characters_[static_cast<std::size_t>(character)].motion * hit;
}

// Chooses a clip, poses the joints, bends those that were hit and writes m.skin. Death comes
// before a one-shot clip (throw, jump or hit), and that comes before the looping run or idle.
// m.world must already be set for this frame, since the bend needs it.
void DrawListBuilder::poseModel(ModelCharacter& m, double now) {
  const platform::ModelData& model = models_.at(m.model).data;
  const platform::Animator* animator =
      m.character >= 0 ? characters_[static_cast<std::size_t>(m.character)].animator : nullptr;
  const platform::ModelClip* base = model.clip("idle");
  bool restart = false;
  if (animator != nullptr) {
    const int shoots = animator->triggerCount(kShootTrigger);
    const int jumps = animator->triggerCount(kJumpTrigger);
    if (shoots != m.shoots) {
      m.oneShot =
          model.clip(animator->getBool(kShootRightParameter) ? "throw_right" : "throw_left");
      m.oneShotStart = now;
      restart = true;
    }
    // Tested after the throw, so the jump clip is the one played when both triggers arrive in the
    // same frame.
    if (jumps != m.jumps) {
      m.oneShot = model.clip("jump");
      m.oneShotStart = now;
      restart = true;
    }
    m.shoots = shoots;
    m.jumps = jumps;
    if (animator->getBool(kRunParameter)) base = model.clip(m.charges ? "charge" : "run");
  }
  if (m.ragdoll != nullptr && m.ragdoll->lastHit().time > m.lastHit) {
    // Stored even when the clip is not started, so a hit taken during a throw does not set off a
    // late flinch once the throw ends.
    m.lastHit = m.ragdoll->lastHit().time;
    // A flinch does not cut a throw or a jump short.
    if (m.oneShot == nullptr) {
      m.oneShot = model.clip("hit");
      m.oneShotStart = now;
      restart = true;
    }
  }
  // Dropping a finished clip before the choice below lets the looping clip take over in this same
  // frame, with no frame past the end.
  if (m.oneShot != nullptr && now - m.oneShotStart >= static_cast<double>(m.oneShot->duration)) {
    m.oneShot = nullptr;
  }
  // A frozen controller (speed 0) is a death.
  if (animator != nullptr && animator->speed() <= 0.0f) {
    m.player.play(model.clip("death"), false, now);
  } else if (m.oneShot != nullptr) {
    // The clip starts from the stored time, not from now, so the player and the end test above use
    // one clock. restart is true only in the frame in which a trigger or hit chose the clip.
    m.player.play(m.oneShot, false, m.oneShotStart, restart);
  } else {
    m.player.play(base, true, now);
  }
  m.player.pose(model, now, scratch_.pose, scratch_.blend);
  jointTransforms(model, scratch_.pose, scratch_.joints);

  // The hit reaction bends the parts it names about their joints, then blends back.
  if (m.ragdoll != nullptr && m.ragdoll->lastHit().time >= 0.0) {
    const auto& hit = m.ragdoll->lastHit();
    const float weight = flinchWeight(now - hit.time, m.ragdoll->blendBackSeconds);
    const float strength = glm::length(hit.force);
    if (weight > 0.0f && strength > 1e-6f) {
      // The joints are in model space, so the push direction is taken there first. The axis is up
      // crossed with the push: a push along +z gives +x, and turning about +x tips the top towards
      // +z, the way the blow goes. A push straight up or down gives no axis, and the length test
      // below skips the bend.
      const glm::vec3 force = glm::inverse(glm::mat3(m.world)) * (hit.force / strength);
      const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), force);
      // The limit applies before the weight, so even a very strong hit fades smoothly from the
      // greatest tilt instead of staying at it.
      const float angle = std::min(strength * kBendPerForce, kMaxFlinchTilt) * weight;
      for (std::size_t p = 1; p < m.partCount; ++p) {
        const ModelPart& part = m.parts[p];
        if (part.marker == nullptr || glm::length(axis) < 1e-4f) continue;
        if (std::find(hit.bodyParts.begin(), hit.bodyParts.end(), part.marker->bodyPartIndex) ==
            hit.bodyParts.end()) {
          continue;
        }
        bendJoint(model, scratch_.joints, part.joint, glm::normalize(axis), angle);
      }
    }
  }
  // Must come after the bends, because both the drawn joints and the faces riding on them are
  // moved by m.skin.
  skinMatrices(model, scratch_.joints, m.skin);
}

// Culls, poses and lists each skinned character, and appends its joint matrices to the list shared
// by all of them.
void DrawListBuilder::gatherModels(double now, const glm::mat4& viewProjection, DrawList& out) {
  for (ModelCharacter& m : modelCharacters_) {
    // Cleared ahead of the early exits, so that the faces of a character that is not drawn are
    // left out too.
    m.drawn = false;
    if (!m.object->activeInHierarchy()) continue;
    // The null marker leaves the flinch out here, since poseModel() bends the single joints
    // instead of moving the whole figure.
    m.world =
        motionOf(m.character, nullptr, now) * m.object->transform().localToWorld() * m.lookMatrix;
    const glm::vec3 middle = glm::vec3(m.world * glm::vec4(0.0f, kCharacterMiddle, 0.0f, 1.0f));
    // The length of the up column is the model's vertical scale; a figure at scale 2 is culled
    // with a radius of 3.6.
    const float scale = glm::length(glm::vec3(m.world[1]));
    if (!sphereInView(viewProjection, middle, kCharacterCullRadius * scale)) continue;
    // Far down the road a figure is a few pixels of fog: not worth its draw.
    if (glm::distance(middle, cameraPosition_) > kCharacterDrawDistance) continue;
    // Posing comes after the culling to save its cost, so m.skin is current only while m.drawn is
    // true.
    poseModel(m, now);
    m.drawn = true;

    const platform::ModelData& model = models_.at(m.model).data;
    ModelDraw draw{};
    draw.model = m.model;
    draw.world = m.world;
    const glm::mat3 linear(m.world);
    draw.normal = std::abs(glm::determinant(linear)) > 1e-18f ? glm::inverseTranspose(linear)
                                                              : glm::mat3(1.0f);
    draw.tint = glm::vec4(1.0f);
    if (feedback_ != nullptr && underHitObject(*feedback_, *m.object)) {
      applyHitFeedback(*feedback_, draw.world, draw.tint);
    }
    // Taken before this model's matrices are appended below; nothing else may add to out.joints in
    // between.
    draw.firstJoint = out.joints.size();
    draw.jointCount = model.joints.size();
    draw.jointPart = m.jointPart;
    // A progress of -1 means no dissolve. Part 0, the rest of the body, keeps it, as the loop
    // below starts at 1.
    draw.partDissolve.fill(glm::vec4(0.0f, 0.0f, 0.0f, -1.0f));
    draw.partEdge.fill(glm::vec4(0.0f));
    draw.partFar.fill(0.0f);
    draw.triangles = model.indices.size() / 3;
    for (std::size_t p = 1; p < m.partCount; ++p) {
      const ModelPart& part = m.parts[p];
      if (!part.object->activeInHierarchy()) {
        draw.partDissolve[p].w = 2.0f;  // gone: every fragment of it is dropped
        continue;
      }
      const float progress = dissolveProgress(part.dissolve, now);
      if (progress < 0.0f) continue;
      // The part is not drawn as a shape, but its placed shape still gives the dissolve a centre
      // and a reach.
      const platform::Mat4 shape = motionOf(m.character, nullptr, now) *
                                   part.object->transform().localToWorld() * part.lookMatrix;
      dissolveOf(*part.dissolve, progress, shape, part.round, cameraPosition_, draw.partDissolve[p],
                 draw.partEdge[p], draw.partFar[p]);
    }
    for (std::size_t j = 0; j < model.joints.size(); ++j) out.joints.push_back(m.skin[j]);
    out.models.push_back(draw);
  }
}

// Turns a flying model towards its movement since the last call and leaves puffs behind it. It
// updates the drawable's last position and heading although the drawable is const, so it must run
// just once per drawable and frame.
platform::Mat4 DrawListBuilder::trailed(const Drawable& d, const platform::Mat4& model,
                                        DrawList& out) const {
  const glm::vec3 at(model[3]);
  bool moving = false;
  // Without an earlier position there is no direction to take, so the first frame only records
  // where the model is.
  if (d.placed) {
    const glm::vec3 delta = at - d.lastPosition;
    const float len = glm::length(delta);
    // A step of 0.001 or less keeps the last heading and leaves no puffs; so short a step gives no
    // reliable direction.
    if (len > 1e-3f) {
      d.heading = delta / len;
      moving = true;
    }
  }
  d.lastPosition = at;
  d.placed = true;
  // Read from right to left: move the model to the origin, turn it there, then move it back, so
  // that it turns in place.
  const platform::Mat4 turn = glm::translate(platform::Mat4(1.0f), at) *
                              glm::mat4_cast(platform::lookRotation(d.heading)) *
                              glm::translate(platform::Mat4(1.0f), -at);
  if (moving) {
    for (int k = 1; k <= kTrailPuffs && out.particles.size() < out.particles.capacity(); ++k) {
      // Fades from 6/7 at the nearest puff to 1/7 at the sixth, which lies 6 * 0.16 = 0.96 behind
      // the model. Size and opacity shrink together.
      const float fade = 1.0f - static_cast<float>(k) / static_cast<float>(kTrailPuffs + 1);
      out.particles.push_back(
          {glm::vec4(at - d.heading * (kTrailSpacing * static_cast<float>(k)), 0.1f * fade),
           glm::vec4(1.0f, 0.95f, 0.75f, 0.75f * fade)});
    }
  }
  return turn * model;
}

void DrawListBuilder::gatherMeshes(double now, DrawList& out) const {
  for (const Drawable& d : drawables_) {
    if (!d.object->activeInHierarchy()) continue;
    const float progress = dissolveProgress(d.dissolve, now);
    // A dissolve that has run its course leaves nothing to draw.
    if (progress >= 1.0f) continue;
    // From right to left: the look shapes the unit mesh, the object's transform places it in the
    // world, and the character's motion and the flinch then move it there.
    platform::Mat4 model =
        motionOf(d.character, d.marker, now) * d.object->transform().localToWorld() * d.lookMatrix;
    // Done before the instance is made, so that its normals match the turned model.
    if (d.trail) model = trailed(d, model, out);
    MeshInstance instance = instanceFor(model, d.color, d.pattern);
    // A skeleton's second tone is the dark of its sockets.
    if (d.pattern == Pattern::TwoTone) instance.edge = glm::vec4(glm::vec3(d.color) * 0.18f, 0.0f);
    if (feedback_ != nullptr && underHitObject(*feedback_, *d.object)) {
      applyHitFeedback(*feedback_, instance);
    }
    if (progress >= 0.0f) {
      dissolveOf(*d.dissolve, progress, model, d.round, cameraPosition_, instance.dissolve,
                 instance.edge, instance.material.y);
    }
    out.batches[d.slot].push_back(instance);
  }
}

void DrawListBuilder::gatherPaths(DrawList& out) const {
  // Only the path someone runs on is drawn: a scene keeps every level's path, and the unused
  // ones would lie across the current one. A scene where nobody follows a path shows them all.
  bool anyFollowed = false;
  // Only an active follower that has a spline counts. The flag is settled over all followers
  // before any path is judged.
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
    // Scenery is added only for a path that passed the tests above, so it never appears beside a
    // road that is not drawn.
    if (pathScenery_[i] >= 0) {
      const auto set = static_cast<std::size_t>(pathScenery_[i]);
      out.scenery.push_back(sceneryInView(scenery_[set], set, cameraPosition_));
    }
    // The ribbon is made from the curve in world space.
    out.ribbons.push_back({p.ribbon, instanceFor(platform::Mat4(1.0f), p.color, Pattern::Path)});
  }
}

// Lists the faces, placed by their own transforms and, on a model, by its posed joint, and then
// the bubbles over the hostages.
void DrawListBuilder::gatherSprites(double now, DrawList& out) const {
  for (const FaceSprite& s : sprites_) {
    if (!s.object->activeInHierarchy()) continue;
    const platform::Sprite* sprite = s.renderer->sprite();
    if (sprite == nullptr || sprite->pixelsPerUnit <= 0.0f) continue;
    const float progress = dissolveProgress(s.dissolve, now);
    if (progress >= kFaceFadePart) continue;
    const platform::Transform& t = s.object->transform();
    // A mirrored object has a negative scale; the absolute value keeps the quad's size positive.
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const glm::vec2 size = sprite->worldSize() * glm::vec2(scale.x, scale.y);
    if (size.x <= 0.0f || size.y <= 0.0f) continue;
    // The whole image, with v at 1 along the bottom. It stays in use when the texture's size is
    // not known.
    glm::vec4 uv{0.0f, 1.0f, 1.0f, 0.0f};
    const auto w = static_cast<float>(sprite->texture.width);
    const auto h = static_cast<float>(sprite->texture.height);
    // A 64 by 64 rectangle at the bottom left of a 256 by 128 image gets u from 0 to 0.25 and v
    // from 1 at its bottom to 0.5 at its top.
    if (w > 0.0f && h > 0.0f) {
      // Sprite rectangles count from the image's bottom left; the image is stored top row first.
      uv = {sprite->rectPosition.x / w, 1.0f - sprite->rectPosition.y / h,
            (sprite->rectPosition.x + sprite->rectSize.x) / w,
            1.0f - (sprite->rectPosition.y + sprite->rectSize.y) / h};
    }
    const ModelCharacter* rides =
        s.model >= 0 ? &modelCharacters_[static_cast<std::size_t>(s.model)] : nullptr;
    if (rides != nullptr && !rides->drawn) continue;  // its character is out of view
    // Riding on a joint of a posed model, it moves as the joint moves it, hit bends included.
    glm::vec3 position =
        glm::vec3(motionOf(s.character, rides != nullptr ? nullptr : s.marker, now) *
                  glm::vec4(t.position(), 1.0f));
    if (rides != nullptr) {
      const ModelCharacter& m = *rides;
      {
        // Takes the point back into model space, applies the joint's skin matrix, which carries a
        // point from the rest pose to the current one, and returns it to the world. The position
        // already includes the character's hop and so does m.world, so the inverse cancels it and
        // it is not applied twice.
        const glm::vec4 local = glm::inverse(m.world) * glm::vec4(position, 1.0f);
        position = glm::vec3(m.world * (m.skin[static_cast<std::size_t>(s.joint)] * local));
      }
    }
    // Falls evenly to 0 at 0.6 of the dissolve: a progress of 0.3 gives 0.5.
    const float alpha = progress < 0.0f ? 1.0f : 1.0f - progress / kFaceFadePart;
    out.sprites.push_back({&sprite->texture.file, position, size, sprite->pivot, uv, alpha});
  }
  for (const Bubble& b : bubbles_) {
    if (!b.object->activeInHierarchy()) continue;
    const platform::Transform& t = b.object->transform();
    // A gentle bob, so the call for help catches the eye.
    const float bob = 0.06f * static_cast<float>(std::sin(now * 3.0));
    // The pivot is the middle of the bottom edge, so the bubble stands on this point. The
    // character's hop is not added, so it stays level while the character moves.
    out.sprites.push_back({b.file, t.position() + glm::vec3(0.0f, kBubbleHeight + bob, 0.0f),
                           kBubbleSize, glm::vec2(0.5f, 0.0f), glm::vec4(0.0f, 1.0f, 1.0f, 0.0f),
                           1.0f});
  }
}

void DrawListBuilder::gatherParticles(double now, DrawList& out) const {
  for (const Emitter& e : emitters_) {
    if (!e.object->activeInHierarchy()) continue;
    const platform::ParticleSystem& s = *e.system;
    // No particles are stored between frames here: each call is given the timing, the seed and the
    // current time afresh.
    const ParticleTiming timing{s.isPlaying(), s.startedAt(), s.stoppedAt(), s.rate, s.lifetime};
    const glm::vec3 origin = glm::vec3(motionOf(e.character, e.marker, now) *
                                       glm::vec4(e.object->transform().position(), 1.0f));
    // A falling burst settles on whatever ground is below it (the body lying there).
    const float floor = e.gravity > 0.0f ? groundTopBelow(origin, 0.0f) : 0.0f;
    const ParticleLook particleLook{s.size, s.color, e.gravity, floor, e.linger};
    if (e.modelSlot < 0) {
      appendParticles(timing, particleLook, e.seed, now, origin, out.particles);
      continue;
    }
    // Each particle is one of the model (an insect), facing away from where they swarm from.
    particleScratch_.clear();
    appendParticles(timing, particleLook, e.seed, now, origin, particleScratch_);
    auto& batch = out.batches[static_cast<std::size_t>(e.modelSlot)];
    // Skips entries from the front, which keeps the newest as long as appendParticles() adds the
    // oldest first. With 40 particles the loop starts at 24 and draws 16.
    const std::size_t first = particleScratch_.size() > kMaxModelParticles
                                  ? particleScratch_.size() - kMaxModelParticles
                                  : 0;
    for (std::size_t i = first; i < particleScratch_.size(); ++i) {
      const glm::vec3 at(particleScratch_[i].positionSize);
      // The height is dropped so that the model stays level. A particle straight above or below
      // the origin has no direction left to normalise, so it faces +z.
      glm::vec3 away = at - origin;
      away.y = 0.0f;
      if (glm::length(away) < 1e-4f) away = glm::vec3(0.0f, 0.0f, 1.0f);
      const platform::Mat4 model =
          glm::scale(glm::translate(platform::Mat4(1.0f), at) *
                         glm::mat4_cast(platform::lookRotation(glm::normalize(away))),
                     glm::vec3(e.modelScale));
      batch.push_back(instanceFor(model, glm::vec4(1.0f), Pattern::Plain));
    }
  }
}

// Puts a round shadow on the ground under each active caster that has ground below it.
void DrawListBuilder::gatherShadows(DrawList& out) const {
  for (const ShadowCaster& c : shadowCasters_) {
    if (!c.object->activeInHierarchy()) continue;
    glm::vec3 p = c.object->transform().position();
    // A hopping character's shadow stays on the ground and fades as it rises.
    if (c.character >= 0) p.y += characters_[static_cast<std::size_t>(c.character)].lift;
    const glm::vec3 scale = glm::abs(c.object->transform().lossyScale());
    // The larger horizontal scale is used because the shadow is always round.
    const float radius = c.radius * std::max(scale.x, scale.z);
    if (radius <= 1e-3f) continue;
    // The highest ground under the caster and not above it.
    float top = -1e30f;
    for (const GroundArea& g : ground_) {
      if (p.x < g.min.x || p.x > g.max.x || p.z < g.min.y || p.z > g.max.y) continue;
      if (g.top <= p.y + 0.5f) top = std::max(top, g.top);
    }
    // Over a gap with no ground there is nothing to cast a shadow on.
    if (top < -1e29f) continue;
    // A caster 1.5 above the ground has a fade of 0.5, hence a darkness of 0.45 * 0.5 = 0.225. One
    // slightly below the top is clamped to full strength.
    const float fade = 1.0f - std::clamp((p.y - top) / kShadowFadeHeight, 0.0f, 1.0f);
    if (fade <= 0.0f) continue;
    // The small lift keeps the shadow from lying in the same plane as the ground, where the two
    // would flicker.
    out.shadows.push_back({glm::vec4(p.x, top + kShadowLift, p.z, radius),
                           glm::vec4(0.0f, 0.0f, 0.0f, kShadowDarkness * fade)});
  }
}

}  // namespace render
