#include "platform/spline.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/world.h"

namespace platform {

namespace {
// Pieces per curved segment: smooth enough for a character's run, cheap to sample.
constexpr int kCurveResolution = 16;
// Half the span over which the direction of travel is measured; it spans a few samples, so
// the facing turns smoothly instead of jumping at each corner of the sampled polyline.
constexpr float kDirectionSpan = 0.05f;
}  // namespace

const PathCurve& Spline::curve() {
  if (!curve_) {
    // The spline's object stays put in our scenes, so the world points are taken once.
    const Mat4 toWorld = transform().localToWorld();
    std::vector<Vec3> world;
    world.reserve(points.size());
    for (const Vec3& p : points) world.emplace_back(toWorld * glm::vec4(p, 1.0f));
    curve_ = std::make_unique<PathCurve>(world, PathType::CatmullRom, kCurveResolution);
  }
  return *curve_;
}

float Spline::length() {
  return curve().length();
}

Vec3 Spline::pointAtDistance(float distance) {
  const PathCurve& c = curve();
  if (c.samples().empty()) return transform().position();
  const float total = c.length();
  if (total <= 0.0f) return c.samples().front();
  return c.pointAt(std::clamp(distance, 0.0f, total) / total);
}

Vec3 Spline::directionAtDistance(float distance) {
  const float total = length();
  if (total <= 0.0f) return transform().forward();
  const float d = std::clamp(distance, 0.0f, total);
  const float from = std::max(0.0f, d - kDirectionSpan);
  const float to = std::min(total, d + kDirectionSpan);
  const Vec3 delta = pointAtDistance(to) - pointAtDistance(from);
  const float len = glm::length(delta);
  return len > 1e-7f ? delta / len : transform().forward();
}

void SplineFollower::setFollowSpeed(float speed) {
  followSpeed = speed;
  world().recorder().record("follow.speed", gameObject().id(), [&] {
    return nlohmann::json{{"speed", speed}};
  });
}

void SplineFollower::setSpline(Spline& newSpline) {
  spline =
      Ref<Spline>(std::shared_ptr<Spline>(newSpline.gameObject().shared_from_this(), &newSpline));
  distance_ = 0.0f;
  world().recorder().record("follow.spline", gameObject().id(), [&] {
    return nlohmann::json{{"spline", newSpline.gameObject().id()}};
  });
  place();
}

bool SplineFollower::atEnd() const noexcept {
  Spline* s = spline.get();
  return s != nullptr && distance_ >= s->length();
}

void SplineFollower::start() {
  if (spline) place();
}

void SplineFollower::update() {
  Spline* s = spline.get();
  if (s == nullptr) return;
  distance_ = std::clamp(distance_ + followSpeed * static_cast<float>(world().deltaTime()), 0.0f,
                         s->length());
  place();
}

void SplineFollower::place() {
  Spline* s = spline.get();
  if (s == nullptr) return;
  transform().setPosition(s->pointAtDistance(distance_));
  if (faceDirection) transform().setRotation(lookRotation(s->directionAtDistance(distance_)));
}

}  // namespace platform
