#include "platform/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/game_object.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace platform {

namespace {

constexpr float kParallelEpsilon = 1e-6f;
constexpr int kSearchSteps = 48;

float squaredLength(Vec3 v) noexcept {
  return glm::dot(v, v);
}

float squaredDistanceToSegment(Vec3 p, Vec3 a, Vec3 b) noexcept {
  const Vec3 ab = b - a;
  const float lengthSquared = squaredLength(ab);
  float t = lengthSquared > 0.0f ? glm::dot(p - a, ab) / lengthSquared : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return squaredLength(p - (a + ab * t));
}

// Closest distance between two segments, squared (degenerate segments are points).
float squaredSegmentDistance(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) noexcept {
  const Vec3 d1 = q1 - p1;
  const Vec3 d2 = q2 - p2;
  const Vec3 r = p1 - p2;
  const float a = squaredLength(d1);
  const float e = squaredLength(d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kParallelEpsilon && e <= kParallelEpsilon) return squaredLength(r);
  if (a <= kParallelEpsilon) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kParallelEpsilon) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denominator = a * e - b * b;
      s = denominator > 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return squaredLength((p1 + d1 * s) - (p2 + d2 * t));
}

// Squared distance from a point given in the box's own coordinates to the box.
float squaredDistanceToBoxLocal(Vec3 local, Vec3 half) noexcept {
  const Vec3 outside = glm::max(glm::abs(local) - half, Vec3(0.0f));
  return squaredLength(outside);
}

Vec3 toBoxLocal(const ColliderVolume& box, Vec3 p) noexcept {
  const Vec3 d = p - box.center;
  return Vec3(glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2]));
}

// Minimum of a convex function on [lo, hi] by golden-section search.
template <class F>
float convexMinimum(F&& f, float lo, float hi, float& argument) noexcept {
  constexpr float kRatio = 0.618034f;
  float x1 = hi - kRatio * (hi - lo);
  float x2 = lo + kRatio * (hi - lo);
  float f1 = f(x1);
  float f2 = f(x2);
  for (int i = 0; i < kSearchSteps; ++i) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kRatio * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kRatio * (hi - lo);
      f2 = f(x2);
    }
  }
  argument = f1 <= f2 ? x1 : x2;
  float best = std::min(f1, f2);
  // The ends are candidates too: the search never evaluates them.
  const float atLo = f(lo);
  const float atHi = f(hi);
  if (atLo < best) {
    best = atLo;
    argument = lo;
  }
  if (atHi < best) {
    best = atHi;
    argument = hi;
  }
  return best;
}

bool roundOverlapsRound(const ColliderVolume& a, const ColliderVolume& b) noexcept {
  const float reach = a.radius + b.radius + kTouchTolerance;
  return squaredSegmentDistance(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= reach * reach;
}

bool roundOverlapsBox(const ColliderVolume& round, const ColliderVolume& box) noexcept {
  const float reach = round.radius + kTouchTolerance;
  const float reachSquared = reach * reach;
  // Cheap answers first: against the sphere around the box, then at the segment's two ends.
  const float outer = glm::length(box.halfExtents) + reach;
  if (squaredDistanceToSegment(box.center, round.segmentA, round.segmentB) > outer * outer) {
    return false;
  }
  const Vec3 a = toBoxLocal(box, round.segmentA);
  const Vec3 b = toBoxLocal(box, round.segmentB);
  if (squaredDistanceToBoxLocal(a, box.halfExtents) <= reachSquared ||
      squaredDistanceToBoxLocal(b, box.halfExtents) <= reachSquared) {
    return true;
  }
  if (squaredLength(b - a) <= kParallelEpsilon) {
    return squaredDistanceToBoxLocal(a, box.halfExtents) <= reachSquared;
  }
  // The distance from a point moving along a line to a convex volume is convex in its parameter.
  float at = 0.0f;
  const float best = convexMinimum(
      [&](float t) { return squaredDistanceToBoxLocal(a + (b - a) * t, box.halfExtents); }, 0.0f,
      1.0f, at);
  return best <= reachSquared;
}

// Separating axis test of two oriented boxes: the 3 + 3 face normals and the 9 edge crossings.
bool boxOverlapsBox(const ColliderVolume& a, const ColliderVolume& b) noexcept {
  const Vec3 between = b.center - a.center;
  auto separatedAlong = [&](Vec3 axis) {
    float ra = 0.0f;
    float rb = 0.0f;
    for (int k = 0; k < 3; ++k) {
      ra += a.halfExtents[k] * std::abs(glm::dot(a.axes[k], axis));
      rb += b.halfExtents[k] * std::abs(glm::dot(b.axes[k], axis));
    }
    return std::abs(glm::dot(between, axis)) >
           ra + rb + kTouchTolerance * std::sqrt(squaredLength(axis));
  };
  for (int k = 0; k < 3; ++k) {
    if (separatedAlong(a.axes[k]) || separatedAlong(b.axes[k])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const Vec3 axis = glm::cross(a.axes[i], b.axes[j]);
      // Parallel edges give no new axis; the face normals already decided.
      if (squaredLength(axis) < kParallelEpsilon) continue;
      if (separatedAlong(axis)) return false;
    }
  }
  return true;
}

// The world matrix, rotation and scale of a transform, found in one walk up its parents with the
// same arithmetic as the transform's own accessors (each of which walks up on its own).
struct WorldPose {
  Mat4 matrix;
  Quat rotation;
  Vec3 scale;
};

WorldPose worldPose(const Transform& t) noexcept {
  const Transform* parent = t.parent();
  if (parent == nullptr) return {t.localMatrix(), t.localRotation(), t.localScale()};
  const WorldPose up = worldPose(*parent);
  return {up.matrix * t.localMatrix(), up.rotation * t.localRotation(), up.scale * t.localScale()};
}

}  // namespace

WorldBounds ColliderVolume::bounds() const noexcept {
  if (isBox) {
    Vec3 reach(0.0f);
    for (int k = 0; k < 3; ++k) reach += glm::abs(axes[k]) * halfExtents[k];
    return {center - reach, center + reach};
  }
  return {glm::min(segmentA, segmentB) - Vec3(radius), glm::max(segmentA, segmentB) + Vec3(radius)};
}

float ColliderVolume::smallestExtent() const noexcept {
  if (isBox) return 2.0f * std::min({halfExtents.x, halfExtents.y, halfExtents.z});
  return 2.0f * radius;
}

ColliderVolume ColliderVolume::movedBy(Vec3 offset) const noexcept {
  ColliderVolume moved = *this;
  moved.center += offset;
  moved.segmentA += offset;
  moved.segmentB += offset;
  return moved;
}

bool ColliderVolume::verticalSpan(float x, float z, float& bottom, float& top) const noexcept {
  if (isBox) {
    // The line (x, y, z) in the box's coordinates is start + y * direction; clip it by each slab.
    const Vec3 start = toBoxLocal(*this, Vec3(x, 0.0f, z));
    float low = -std::numeric_limits<float>::infinity();
    float high = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
      const float direction = axes[k].y;
      if (std::abs(direction) < kParallelEpsilon) {
        if (std::abs(start[k]) > halfExtents[k]) return false;
        continue;
      }
      float y1 = (-halfExtents[k] - start[k]) / direction;
      float y2 = (halfExtents[k] - start[k]) / direction;
      if (y1 > y2) std::swap(y1, y2);
      low = std::max(low, y1);
      high = std::min(high, y2);
    }
    if (low > high) return false;
    bottom = low;
    top = high;
    return true;
  }
  const float reachSquared = radius * radius;
  if (squaredLength(segmentB - segmentA) <= kParallelEpsilon) {
    const float across = (x - segmentA.x) * (x - segmentA.x) + (z - segmentA.z) * (z - segmentA.z);
    if (across > reachSquared) return false;
    const float h = std::sqrt(reachSquared - across);
    bottom = segmentA.y - h;
    top = segmentA.y + h;
    return true;
  }
  // A capsule: the squared distance from the vertical line's points to the segment is convex in y,
  // so find its lowest point, then the two heights where it reaches the radius.
  const WorldBounds box = bounds();
  auto distance = [&](float y) {
    return squaredDistanceToSegment(Vec3(x, y, z), segmentA, segmentB);
  };
  float nearest = 0.0f;
  if (convexMinimum(distance, box.min.y, box.max.y, nearest) > reachSquared) return false;
  auto edge = [&](float inside, float outside) {
    for (int i = 0; i < kSearchSteps; ++i) {
      const float middle = 0.5f * (inside + outside);
      (distance(middle) <= reachSquared ? inside : outside) = middle;
    }
    return inside;
  };
  bottom = edge(nearest, box.min.y);
  top = edge(nearest, box.max.y);
  return true;
}

bool volumesOverlap(const ColliderVolume& a, const ColliderVolume& b) noexcept {
  if (a.isBox && b.isBox) return boxOverlapsBox(a, b);
  if (a.isBox) return roundOverlapsBox(b, a);
  if (b.isBox) return roundOverlapsBox(a, b);
  return roundOverlapsRound(a, b);
}

ColliderVolume Collider::worldVolume() const noexcept {
  const WorldPose pose = worldPose(transform());
  const Quat rotation = pose.rotation;
  const Vec3 scale = glm::abs(pose.scale);
  ColliderVolume v;
  v.center = Vec3(pose.matrix * glm::vec4(center, 1.0f));
  v.axes = {rotation * kWorldRight, rotation * kWorldUp, rotation * kWorldForward};
  v.segmentA = v.center;
  v.segmentB = v.center;
  switch (shape) {
    case ColliderShape::Box:
      v.isBox = true;
      v.halfExtents = 0.5f * size * scale;
      break;
    case ColliderShape::Sphere:
      v.isBox = false;
      v.radius = size.x * std::max({scale.x, scale.y, scale.z});
      break;
    case ColliderShape::Capsule: {
      v.isBox = false;
      v.radius = size.x * std::max(scale.x, scale.z);
      // A capsule shorter than its two caps is a sphere.
      const float halfSegment = std::max(0.0f, 0.5f * size.y * scale.y - v.radius);
      v.segmentA = v.center - v.axes[1] * halfSegment;
      v.segmentB = v.center + v.axes[1] * halfSegment;
      break;
    }
  }
  return v;
}

Collider::Bounds Collider::worldBounds() const noexcept {
  return worldVolume().bounds();
}

Vec3 Collider::worldCenter() const noexcept {
  return Vec3(transform().localToWorld() * glm::vec4(center, 1.0f));
}

bool Collider::overlaps(const Collider& other) const noexcept {
  return volumesOverlap(worldVolume(), other.worldVolume());
}

void Collider::onEnable() {
  world().physics().addCollider(*this);
}

void Collider::onDisable() {
  world().physics().removeCollider(*this);
}

}  // namespace platform
