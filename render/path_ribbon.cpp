#include "render/path_ribbon.h"

#include <cmath>

namespace render {

namespace {
constexpr float kMergeDistance = 1e-3f;

// The level's right, flat on the ground, for a direction of travel; a vertical direction has
// none, so the previous one is kept.
glm::vec3 flatRight(glm::vec3 direction, glm::vec3 previous) {
  const glm::vec3 r{direction.z, 0.0f, -direction.x};
  const float len = glm::length(r);
  return len > 1e-5f ? r / len : previous;
}
}  // namespace

MeshData buildPathRibbon(const std::vector<platform::Vec3>& samples, float width, float leadIn) {
  std::vector<platform::Vec3> points;
  points.reserve(samples.size() + 1);
  for (const platform::Vec3& p : samples) {
    if (points.empty() || glm::distance(points.back(), p) > kMergeDistance) points.push_back(p);
  }
  if (points.size() >= 2 && leadIn > kMergeDistance) {
    const glm::vec3 back = glm::normalize(points[0] - points[1]);
    points.insert(points.begin(), points[0] + back * leadIn);
  }
  // Indices are 16-bit: a curve sampled more finely than that is thinned evenly.
  constexpr std::size_t kMaxPoints = 0xFFFF / 2;
  if (points.size() > kMaxPoints) {
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 0; i < kMaxPoints; ++i) points[i] = points[i * last / (kMaxPoints - 1)];
    points.resize(kMaxPoints);
  }
  MeshData m;
  if (points.size() < 2) return m;
  m.vertices.reserve(points.size() * 2);
  m.indices.reserve((points.size() - 1) * 6);
  const float half = 0.5f * width;
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  float along = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The direction at a sample is that of the chord through its neighbours: at a bend the
    // strip keeps its width on both sides.
    const glm::vec3 before = points[i == 0 ? 0 : i - 1];
    const glm::vec3 after = points[i + 1 < points.size() ? i + 1 : i];
    right = flatRight(glm::normalize(after - before), right);
    if (i > 0) along += glm::distance(points[i - 1], points[i]);
    const glm::vec3 p = points[i] + glm::vec3(0.0f, kRibbonLift, 0.0f);
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    m.vertices.push_back({p - right * half, up, {0.0f, along}});
    m.vertices.push_back({p + right * half, up, {1.0f, along}});
    if (i > 0) {
      const auto a = static_cast<std::uint16_t>(2 * (i - 1));
      // left(i-1), right(i), right(i-1) and left(i-1), left(i), right(i): counter-clockwise
      // seen from above.
      const auto b = static_cast<std::uint16_t>(a + 1);
      const auto c = static_cast<std::uint16_t>(a + 2);
      const auto d = static_cast<std::uint16_t>(a + 3);
      m.indices.insert(m.indices.end(), {a, d, b, a, c, d});
    }
  }
  return m;
}

}  // namespace render
