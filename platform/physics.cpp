#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/collider.h"
#include "platform/game_object.h"
#include "platform/rigidbody.h"
#include "platform/world.h"

namespace platform {

namespace {

// A swept pair is never cut into more pieces than this, however far it jumped.
constexpr int kMaxSubSteps = 4096;
// A collider is swept once it moved more than this part of its thinnest extent.
constexpr float kFastFraction = 0.5f;
constexpr float kTiny = 1e-7f;

// Two colliders by their registration serials, the lower first.
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

template <class T>
Ref<T> refTo(T& component) {
  return Ref<T>(std::shared_ptr<T>(component.gameObject().shared_from_this(), &component));
}

bool isWithin(const GameObject* object, const GameObject* root) noexcept {
  for (const GameObject* o = object; o != nullptr; o = o->parent()) {
    if (o == root) return true;
  }
  return false;
}

bool touchable(const Collider& c) noexcept {
  return c.isActiveAndEnabled() && !c.gameObject().destroyPending();
}

bool boundsOverlap(const WorldBounds& a, const WorldBounds& b, int skipAxis) noexcept {
  for (int k = 0; k < 3; ++k) {
    if (k == skipAxis) continue;
    if (a.min[k] > b.max[k] || a.max[k] < b.min[k]) return false;
  }
  return true;
}

}  // namespace

struct Physics::State {
  struct Entry {
    Ref<Collider> collider;
    const Collider* key = nullptr;
    std::uint64_t serial = 0;
    Vec3 previousCenter{0.0f};
    // Filled in by each step.
    bool live = false;
    bool trigger = false;
    bool fast = false;
    const GameObject* object = nullptr;
    ColliderVolume volume;
    Vec3 motion{0.0f};
    WorldBounds reach;  // the bounds over the whole motion of the step
  };
  struct Body {
    Ref<Rigidbody> body;
    const Rigidbody* key = nullptr;
  };
  struct Delivery {
    PairKey key;
    Ref<Collider> first;
    Ref<Collider> second;
  };

  // In registration order, so the serials ascend along the list.
  std::vector<Entry> colliders;
  std::vector<Body> bodies;
  std::uint64_t nextSerial = 1;
  // Sorted pairs that overlapped at the last step, and the ones found by the running step.
  std::vector<PairKey> overlapping;
  std::vector<PairKey> overlappingNow;
  std::vector<std::uint32_t> sweepOrder;
  std::vector<Delivery> deliveries;
  // Changes at every clear(), so a delivery loop notices a scene reload made by a receiver.
  std::uint64_t generation = 0;

  void refresh();
  int sweepAxis() const noexcept;
  void findPairs();
  void testPair(std::uint32_t i, std::uint32_t j);
  bool sweptHit(const Entry& a, const Entry& b) const noexcept;
  void deliver(const Delivery& d);
};

void Physics::StateDeleter::operator()(State* s) const noexcept {
  delete s;
}

Physics::State& Physics::state() {
  if (!state_) state_.reset(new State());
  return *state_;
}

void Physics::State::refresh() {
  std::erase_if(colliders, [](const Entry& e) { return !e.collider; });
  for (Entry& e : colliders) {
    const Collider* c = e.collider.get();
    e.live = touchable(*c);
    if (!e.live) continue;
    e.trigger = c->isTrigger;
    e.object = &c->gameObject();
    e.volume = c->worldVolume();
    e.motion = e.volume.center - e.previousCenter;
    e.reach = e.volume.bounds();
    const float moved = glm::length(e.motion);
    e.fast = moved > kFastFraction * e.volume.smallestExtent();
    if (e.fast) {
      e.reach.min = glm::min(e.reach.min, e.reach.min - e.motion);
      e.reach.max = glm::max(e.reach.max, e.reach.max - e.motion);
    }
  }
}

// The axis along which the colliders spread most, so that the sweep meets the fewest neighbours.
int Physics::State::sweepAxis() const noexcept {
  Vec3 sum(0.0f);
  Vec3 sumSquares(0.0f);
  float count = 0.0f;
  for (const Entry& e : colliders) {
    if (!e.live) continue;
    const Vec3 middle = 0.5f * (e.reach.min + e.reach.max);
    sum += middle;
    sumSquares += middle * middle;
    count += 1.0f;
  }
  if (count == 0.0f) return 0;
  const Vec3 spread = sumSquares / count - (sum / count) * (sum / count);
  if (spread.x >= spread.y && spread.x >= spread.z) return 0;
  return spread.y >= spread.z ? 1 : 2;
}

// Sort and sweep: colliders ordered by where their reach begins along one axis; each is tested
// only against those that begin before it ends.
void Physics::State::findPairs() {
  const int axis = sweepAxis();
  sweepOrder.clear();
  for (std::uint32_t i = 0; i < colliders.size(); ++i) {
    if (colliders[i].live) sweepOrder.push_back(i);
  }
  std::sort(sweepOrder.begin(), sweepOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    const float ma = colliders[a].reach.min[axis];
    const float mb = colliders[b].reach.min[axis];
    return ma != mb ? ma < mb : a < b;
  });
  for (std::size_t k = 0; k < sweepOrder.size(); ++k) {
    const Entry& a = colliders[sweepOrder[k]];
    for (std::size_t m = k + 1; m < sweepOrder.size(); ++m) {
      const Entry& b = colliders[sweepOrder[m]];
      if (b.reach.min[axis] > a.reach.max[axis]) break;
      if (!a.trigger && !b.trigger) continue;
      if (a.object == b.object) continue;
      if (!boundsOverlap(a.reach, b.reach, axis)) continue;
      testPair(std::min(sweepOrder[k], sweepOrder[m]), std::max(sweepOrder[k], sweepOrder[m]));
    }
  }
}

void Physics::State::testPair(std::uint32_t i, std::uint32_t j) {
  const Entry& a = colliders[i];
  const Entry& b = colliders[j];
  const PairKey key{a.serial, b.serial};
  const bool now = volumesOverlap(a.volume, b.volume);
  if (now) overlappingNow.push_back(key);
  if (std::binary_search(overlapping.begin(), overlapping.end(), key)) return;
  if (now || ((a.fast || b.fast) && sweptHit(a, b))) {
    deliveries.push_back({key, a.collider, b.collider});
  }
}

// Whether the two volumes met anywhere along their motion since the last step. Seen from b, a
// moves from offset `d` (its place at the last step) to offset 0 (now); the part of that path
// where the bounds overlap is cut into pieces no longer than half the thinner volume.
bool Physics::State::sweptHit(const Entry& a, const Entry& b) const noexcept {
  const Vec3 d = b.motion - a.motion;
  const float length = glm::length(d);
  if (length <= kTiny) return false;
  const WorldBounds ba = a.volume.bounds();
  const WorldBounds bb = b.volume.bounds();
  float low = 0.0f;
  float high = 1.0f;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(d[k]) <= kTiny) {
      if (ba.min[k] > bb.max[k] || ba.max[k] < bb.min[k]) return false;
      continue;
    }
    float s1 = (bb.min[k] - ba.max[k]) / d[k];
    float s2 = (bb.max[k] - ba.min[k]) / d[k];
    if (s1 > s2) std::swap(s1, s2);
    low = std::max(low, s1);
    high = std::min(high, s2);
  }
  if (low > high) return false;
  const float spacing =
      std::max(0.5f * std::min(a.volume.smallestExtent(), b.volume.smallestExtent()), 1e-4f);
  const float pieces = std::ceil((high - low) * length / spacing);
  const int steps = static_cast<int>(std::clamp(pieces, 1.0f, static_cast<float>(kMaxSubSteps)));
  for (int n = 0; n <= steps; ++n) {
    const float s = low + (high - low) * static_cast<float>(n) / static_cast<float>(steps);
    if (volumesOverlap(a.volume.movedBy(d * s), b.volume)) return true;
  }
  return false;
}

void Physics::State::deliver(const Delivery& d) {
  // Holding both keeps the objects alive through the calls, whatever a receiver does.
  const std::shared_ptr<Collider> first = d.first.lock();
  const std::shared_ptr<Collider> second = d.second.lock();
  if (!first || !second) return;
  const std::uint64_t startedIn = generation;
  auto stillMeeting = [&] {
    return generation == startedIn && touchable(*first) && touchable(*second);
  };
  auto deliverTo = [&](const Collider& receiver, Collider& other) {
    const auto& components = receiver.gameObject().components();
    for (std::size_t k = 0; k < components.size(); ++k) {
      if (!stillMeeting()) return;
      Component& c = *components[k];
      if (c.enabled()) c.onTriggerEnter(other);
    }
  };
  deliverTo(*first, *second);
  deliverTo(*second, *first);
}

void Physics::step() {
  State& s = state();
  const float dt = static_cast<float>(world_->deltaTime());
  for (std::size_t i = 0; i < s.bodies.size(); ++i) {
    Rigidbody* body = s.bodies[i].body.get();
    if (body != nullptr && body->isActiveAndEnabled()) body->integrate(dt);
  }

  s.refresh();
  s.overlappingNow.clear();
  s.deliveries.clear();
  s.findPairs();
  std::sort(s.overlappingNow.begin(), s.overlappingNow.end());
  std::swap(s.overlapping, s.overlappingNow);
  for (State::Entry& e : s.colliders) {
    if (e.live) e.previousCenter = e.volume.center;
  }

  std::sort(s.deliveries.begin(), s.deliveries.end(),
            [](const State::Delivery& a, const State::Delivery& b) { return a.key < b.key; });
  const std::uint64_t generation = s.generation;
  // Receivers may add and remove colliders; the list of entries is only read by index.
  for (std::size_t i = 0; i < s.deliveries.size() && s.generation == generation; ++i) {
    const State::Delivery d = s.deliveries[i];
    s.deliver(d);
  }
  if (s.generation == generation) s.deliveries.clear();
}

void Physics::clear() {
  if (!state_) return;
  State& s = *state_;
  s.colliders.clear();
  s.bodies.clear();
  s.overlapping.clear();
  s.overlappingNow.clear();
  s.deliveries.clear();
  ++s.generation;
}

void Physics::addCollider(Collider& collider) {
  State& s = state();
  for (const State::Entry& e : s.colliders) {
    if (e.collider.get() == &collider) return;
  }
  State::Entry e;
  e.collider = refTo(collider);
  e.key = &collider;
  e.serial = s.nextSerial++;
  // A new collider sweeps from where it appeared.
  e.previousCenter = collider.worldVolume().center;
  s.colliders.push_back(std::move(e));
}

void Physics::removeCollider(Collider& collider) {
  if (!state_) return;
  std::erase_if(state_->colliders,
                [&collider](const State::Entry& e) { return e.key == &collider; });
}

void Physics::addBody(Rigidbody& body) {
  State& s = state();
  for (const State::Body& b : s.bodies) {
    if (b.body.get() == &body) return;
  }
  s.bodies.push_back({refTo(body), &body});
}

void Physics::removeBody(Rigidbody& body) {
  if (!state_) return;
  std::erase_if(state_->bodies, [&body](const State::Body& b) { return b.key == &body; });
}

std::size_t Physics::colliderCount() const noexcept {
  return state_ ? state_->colliders.size() : 0;
}

std::size_t Physics::bodyCount() const noexcept {
  return state_ ? state_->bodies.size() : 0;
}

bool Physics::groundHeightAt(Vec3 point, float& height) const noexcept {
  return groundHeightAt(point, height, nullptr);
}

bool Physics::groundHeightAt(Vec3 point, float& height, const GameObject* ignore) const noexcept {
  if (!state_) return false;
  bool found = false;
  for (const State::Entry& e : state_->colliders) {
    const Collider* c = e.collider.get();
    if (c == nullptr || !touchable(*c) || c->gameObject().tag() != "Ground") continue;
    if (ignore != nullptr && isWithin(&c->gameObject(), ignore)) continue;
    float bottom = 0.0f;
    float top = 0.0f;
    if (!c->worldVolume().verticalSpan(point.x, point.z, bottom, top)) continue;
    if (bottom > point.y) continue;
    if (!found || top > height) height = top;
    found = true;
  }
  return found;
}

}  // namespace platform
