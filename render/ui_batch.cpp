/*
 * Turns each shape into one quad of six vertices, appended in call order. The public calls apply
 * the current transform to positions and sizes, pack the shape's measures into the vertex words,
 * and pass finished pixel corners to quad, which applies the opacity. A transform affects only
 * shapes added after it, and clear drops the vertices and restores the neutral transform for the
 * next frame.
 */
#include "render/ui_batch.h"

#include <algorithm>

#include "render/font_atlas.h"

namespace render {

namespace {
// A shape's quad reaches this far beyond its edge, so the anti-aliased edge is never cut off.
constexpr float kMargin = 1.5f;
// Distance-field value per atlas texel, with values normalised to 0..1.
constexpr float kValuePerTexel = (128.0f / static_cast<float>(FontAtlas::kSpread)) / 255.0f;
}  // namespace

void UiBatch::clear() noexcept {
  vertices_.clear();
  resetTransform();
}

// Replaces the previous transform; nested calls do not multiply.
void UiBatch::setTransform(platform::Vec2 centre, float scale, float opacity) noexcept {
  centre_ = centre;
  scale_ = scale;
  opacity_ = opacity;
}

void UiBatch::quad(platform::Vec2 p0, platform::Vec2 p1, platform::Vec2 uv0, platform::Vec2 uv1,
                   glm::vec4 color, glm::vec4 shape, UiShape kind) {
  color.w *= opacity_;
  // Fully transparent shapes add no vertices.
  if (color.w <= 0.0f) return;
  const float k = static_cast<float>(kind);
  auto vertex = [&](float x, float y, float u, float v) {
    vertices_.push_back(UiVertex{x, y, u, v, color.x, color.y, color.z, color.w, shape.x, shape.y,
                                 shape.z, shape.w, k});
  };
  vertex(p0.x, p0.y, uv0.x, uv0.y);
  vertex(p1.x, p0.y, uv1.x, uv0.y);
  vertex(p1.x, p1.y, uv1.x, uv1.y);
  vertex(p0.x, p0.y, uv0.x, uv0.y);
  vertex(p1.x, p1.y, uv1.x, uv1.y);
  vertex(p0.x, p1.y, uv0.x, uv1.y);
}

void UiBatch::rect(platform::Vec2 topLeft, platform::Vec2 size, glm::vec4 color) {
  // Placing both corners scales the size too: about (100, 100) at scale 0.5, a 40 by 20 rectangle
  // at (80, 80) runs from (90, 90) to (110, 100).
  quad(place(topLeft), place(topLeft + size), platform::Vec2(0.0f), platform::Vec2(0.0f), color,
       glm::vec4(0.0f), UiShape::Flat);
}

void UiBatch::roundedBox(platform::Vec2 centre, platform::Vec2 half, float radius, glm::vec4 color,
                         float softness) {
  const platform::Vec2 c = place(centre);
  const platform::Vec2 h = half * scale_;
  const float soft = softness * scale_;
  const platform::Vec2 reach = h + platform::Vec2(soft + kMargin);
  // The radius cannot exceed the shorter half side: half sizes 20 and 10 with radius 15 give 10. A
  // disc's equal sides and radius pass unchanged.
  const float r = std::clamp(radius * scale_, 0.0f, std::min(h.x, h.y));
  quad(c - reach, c + reach, -reach, reach, color, glm::vec4(h.x, h.y, r, soft),
       UiShape::RoundedBox);
}

void UiBatch::ring(platform::Vec2 centre, float radius, float thickness, glm::vec4 color,
                   float softness) {
  const platform::Vec2 c = place(centre);
  const float r = radius * scale_;
  const float t = thickness * scale_;
  const float soft = softness * scale_;
  // Half the band lies outside the radius: radius 20, thickness 4 and no softness reach 20 + 2 +
  // 1.5 = 23.5 pixels.
  const platform::Vec2 reach(r + t * 0.5f + soft + kMargin);
  quad(c - reach, c + reach, -reach, reach, color, glm::vec4(r, t, 0.0f, soft), UiShape::Ring);
}

void UiBatch::text(const FontAtlas& font, std::string_view utf8, platform::Vec2 centre, float size,
                   glm::vec4 color, float outline, float outlineOpacity) {
  if (!font.loaded() || utf8.empty()) return;
  const float screenSize = size * scale_;
  // Also keeps a zero size, as at the start of a scale-up, out of the division below.
  if (screenSize <= 0.5f) return;
  const platform::Vec2 c = place(centre);
  // Distance-field values per screen pixel at this size: how wide half a pixel of edge is, and
  // how far the outline reaches.
  const float valuePerPixel = kValuePerTexel / FontAtlas::screenPerTexel(screenSize);
  const float edge = std::min(0.5f * valuePerPixel, 0.25f);
  // The field changes by 128/255, about 0.5, over the atlas's spread, so the 0.45 cap keeps the
  // outline within it.
  const float outlineValue = std::clamp(outline * scale_ * valuePerPixel, 0.0f, 0.45f);
  const glm::vec4 shape(outlineValue, outline > 0.0f ? outlineOpacity : 0.0f, edge, 0.0f);
  const float x = c.x - font.advanceWidth(utf8, screenSize) * 0.5f;
  // Y grows downwards, so the baseline sits half a capital's height below the centre.
  const float baseline = c.y + font.capHeight(screenSize) * 0.5f;
  font.layout(utf8, screenSize, x, baseline, [&](const GlyphQuad& g) {
    quad({g.x0, g.y0}, {g.x1, g.y1}, {g.s0, g.t0}, {g.s1, g.t1}, color, shape, UiShape::Text);
  });
}

}  // namespace render
