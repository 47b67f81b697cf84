#include "platform/physics.h"

#include <algorithm>
#include <array>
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
// Each reach is widened by this much, so that volumes which count as touching across a hair's
// gap are still tested.
constexpr float kReachMargin = 2.0f * kTouchTolerance;

// Grid cells are this many times the median size of the colliders' reaches, within these limits.
constexpr float kCellsPerMedianSize = 1.0f;
constexpr float kSmallestCell = 1e-3f;
constexpr float kLargestCell = 1e6f;
// Cell numbers stay well inside 32 bits.
constexpr double kFarthestCell = 1e9;
// A collider covering more cells than this, or than this many per collider in the scene, goes to
// the big list.
constexpr double kFewestCellsOfBig = 64.0;
constexpr double kBigCellsPerCollider = 0.25;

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

bool boundsOverlap(const WorldBounds& a, const WorldBounds& b) noexcept {
  for (int k = 0; k < 3; ++k) {
    if (a.min[k] > b.max[k] || a.max[k] < b.min[k]) return false;
  }
  return true;
}

// Grows a reused list ahead of need, so that a scene which only varies a little stops allocating.
template <class T>
void reserveFor(std::vector<T>& list, std::size_t size) {
  if (list.capacity() < size) list.reserve(size + size / 2);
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
  using Cell = std::array<std::int32_t, 3>;
  // A live collider as the pair search sees it, kept small so that neighbours are cheap to scan.
  struct Candidate {
    WorldBounds reach;
    Cell lowCell{};
    Cell highCell{};
    const GameObject* object = nullptr;
    std::uint32_t entry = 0;
    bool trigger = false;
    bool big = false;
  };
  // One cell covered by one candidate.
  struct CellItem {
    Cell cell;
    std::uint32_t candidate;
    std::uint32_t bucket;
  };

  // In registration order, so the serials ascend along the list.
  std::vector<Entry> colliders;
  std::vector<Body> bodies;
  std::uint64_t nextSerial = 1;
  // Sorted pairs that overlapped at the last step, and the ones found by the running step.
  std::vector<PairKey> overlapping;
  std::vector<PairKey> overlappingNow;
  // The pair search's lists, kept from step to step.
  std::vector<Candidate> candidates;
  std::vector<float> extents;
  std::vector<std::uint32_t> big;
  std::vector<CellItem> cellItems;
  std::vector<CellItem> itemsByBucket;
  std::vector<std::uint32_t> bucketStart;
  float cellSize = 0.0f;
  int bucketBits = 4;
  std::vector<Delivery> deliveries;
  // Changes at every clear(), so a delivery loop notices a scene reload made by a receiver.
  std::uint64_t generation = 0;

  void refresh();
  void chooseCellSize();
  bool placeInCells(Candidate& c, double mostCells) const noexcept;
  std::uint32_t bucketOf(const Cell& cell) const noexcept;
  bool mayMeet(const Candidate& a, const Candidate& b) const noexcept;
  void testCandidates(const Candidate& a, const Candidate& b);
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
    // Every entry left refers to a live collider.
    const Collider* c = e.key;
    e.live = touchable(*c);
    if (!e.live) continue;
    e.trigger = c->isTrigger;
    e.object = &c->gameObject();
    e.volume = c->worldVolume();
    e.motion = e.volume.center - e.previousCenter;
    e.reach = e.volume.bounds();
    e.reach.min -= Vec3(kReachMargin);
    e.reach.max += Vec3(kReachMargin);
    const float moved = glm::length(e.motion);
    e.fast = moved > kFastFraction * e.volume.smallestExtent();
    if (e.fast) {
      e.reach.min = glm::min(e.reach.min, e.reach.min - e.motion);
      e.reach.max = glm::max(e.reach.max, e.reach.max - e.motion);
    }
  }
}

// Whether the two candidates can meet at all, before their volumes are tested.
bool Physics::State::mayMeet(const Candidate& a, const Candidate& b) const noexcept {
  if (!a.trigger && !b.trigger) return false;
  if (a.object == b.object) return false;
  return boundsOverlap(a.reach, b.reach);
}

void Physics::State::testCandidates(const Candidate& a, const Candidate& b) {
  if (!mayMeet(a, b)) return;
  testPair(std::min(a.entry, b.entry), std::max(a.entry, b.entry));
}

// The cells follow the usual size of the colliders, so that most of them cover one to eight
// cells. The size only changes when the usual size has drifted far from it: the pairs found never
// depend on it, and a steady size keeps the cell lists steady.
void Physics::State::chooseCellSize() {
  if (extents.empty()) return;
  auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
  std::nth_element(extents.begin(), middle, extents.end());
  const float wanted = std::max(*middle * kCellsPerMedianSize, kSmallestCell);
  if (!(wanted < kLargestCell)) return;
  if (cellSize == 0.0f || wanted > 2.0f * cellSize || wanted < 0.5f * cellSize) {
    cellSize = wanted;
  }
}

// Places a candidate in the cells its reach covers, or tells that it belongs in the big list:
// it covers more cells than testing it against every other collider would cost, or it lies
// beyond where cell numbers can go.
bool Physics::State::placeInCells(Candidate& c, double mostCells) const noexcept {
  if (cellSize == 0.0f) return false;
  const double perUnit = 1.0 / static_cast<double>(cellSize);
  double cells = 1.0;
  for (int k = 0; k < 3; ++k) {
    const double low = std::floor(static_cast<double>(c.reach.min[k]) * perUnit);
    const double high = std::floor(static_cast<double>(c.reach.max[k]) * perUnit);
    if (!(low >= -kFarthestCell && high <= kFarthestCell && low <= high)) return false;
    cells *= high - low + 1.0;
    c.lowCell[k] = static_cast<std::int32_t>(low);
    c.highCell[k] = static_cast<std::int32_t>(high);
  }
  return cells <= mostCells;
}

std::uint32_t Physics::State::bucketOf(const Cell& cell) const noexcept {
  std::uint64_t h = static_cast<std::uint32_t>(cell[0]);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(cell[1]);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(cell[2]);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint32_t>(h >> (64 - bucketBits));
}

// A uniform grid hashed into buckets: each collider is listed in every cell its reach covers, and
// a pair is tested only in the cell holding the low corner of where their reaches overlap, so
// once. Colliders far larger than the cells (the ground) are kept apart in a big list and tested
// against every other one. The buckets are filled by counting, so a step costs about the number
// of colliders plus the number of close neighbours, and reuses the lists of the last one.
void Physics::State::findPairs() {
  candidates.clear();
  extents.clear();
  for (std::uint32_t i = 0; i < colliders.size(); ++i) {
    const Entry& e = colliders[i];
    if (!e.live) continue;
    Candidate c;
    c.reach = e.reach;
    c.object = e.object;
    c.entry = i;
    c.trigger = e.trigger;
    candidates.push_back(c);
    const Vec3 size = e.reach.max - e.reach.min;
    extents.push_back(std::max({size.x, size.y, size.z}));
  }
  chooseCellSize();

  big.clear();
  std::size_t listed = 0;
  const double mostCells =
      std::max(kFewestCellsOfBig, static_cast<double>(candidates.size()) * kBigCellsPerCollider);
  for (std::uint32_t n = 0; n < candidates.size(); ++n) {
    Candidate& c = candidates[n];
    c.big = !placeInCells(c, mostCells);
    if (c.big) {
      big.push_back(n);
      continue;
    }
    listed += static_cast<std::size_t>(c.highCell[0] - c.lowCell[0] + 1) *
              static_cast<std::size_t>(c.highCell[1] - c.lowCell[1] + 1) *
              static_cast<std::size_t>(c.highCell[2] - c.lowCell[2] + 1);
  }

  bucketBits = 4;
  while ((std::size_t{1} << bucketBits) < 2 * listed) ++bucketBits;
  const std::size_t buckets = std::size_t{1} << bucketBits;
  reserveFor(bucketStart, buckets + 1);
  bucketStart.assign(buckets + 1, 0);
  reserveFor(cellItems, listed);
  reserveFor(itemsByBucket, listed);
  cellItems.clear();
  for (std::uint32_t n = 0; n < candidates.size(); ++n) {
    const Candidate& c = candidates[n];
    if (c.big) continue;
    Cell cell;
    for (cell[2] = c.lowCell[2]; cell[2] <= c.highCell[2]; ++cell[2]) {
      for (cell[1] = c.lowCell[1]; cell[1] <= c.highCell[1]; ++cell[1]) {
        for (cell[0] = c.lowCell[0]; cell[0] <= c.highCell[0]; ++cell[0]) {
          const std::uint32_t bucket = bucketOf(cell);
          cellItems.push_back({cell, n, bucket});
          ++bucketStart[bucket + 1];
        }
      }
    }
  }
  for (std::size_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
  itemsByBucket.resize(cellItems.size());
  for (const CellItem& item : cellItems) {
    // bucketStart[b] runs ahead as bucket b fills, and ends where bucket b + 1 begins.
    itemsByBucket[bucketStart[item.bucket]++] = item;
  }

  std::uint32_t begin = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::uint32_t end = bucketStart[b];
    for (std::uint32_t p = begin; p < end; ++p) {
      const CellItem& first = itemsByBucket[p];
      const Candidate& a = candidates[first.candidate];
      for (std::uint32_t q = p + 1; q < end; ++q) {
        const CellItem& second = itemsByBucket[q];
        // A bucket may hold several cells.
        if (second.cell != first.cell) continue;
        const Candidate& b2 = candidates[second.candidate];
        bool lowCorner = true;
        for (int k = 0; k < 3; ++k) {
          lowCorner = lowCorner && std::max(a.lowCell[k], b2.lowCell[k]) == first.cell[k];
        }
        if (lowCorner) testCandidates(a, b2);
      }
    }
    begin = end;
  }

  for (std::size_t k = 0; k < big.size(); ++k) {
    const Candidate& a = candidates[big[k]];
    for (std::uint32_t n = 0; n < candidates.size(); ++n) {
      const Candidate& other = candidates[n];
      // Two big ones meet once, when the earlier in the big list is `a`.
      if (other.big && n <= big[k]) continue;
      testCandidates(a, other);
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
