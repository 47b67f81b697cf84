// UiBatch: one frame of the user interface as triangles for a single draw call: flat rectangles,
// rounded rectangles (and discs), rings and distance-field text. Each vertex carries its shape's
// kind and sizes; the fragment shader draws the shape's edge, anti-aliased. The vertex list keeps
// its capacity between frames, so a steady frame allocates nothing.
#pragma once

#include <string_view>
#include <vector>

#include "platform/math.h"

namespace render {

class FontAtlas;

enum class UiShape { Flat = 0, RoundedBox = 1, Ring = 2, Text = 3 };

// Positions in framebuffer pixels from the top left. `u, v` are the pixel offset from the shape's
// centre (rounded box, ring) or the atlas coordinates (text). The shape words mean:
//   RoundedBox: half width, half height, corner radius, edge softness (pixels);
//   Ring: radius to the middle of the band, band thickness, -, edge softness (pixels);
//   Text: outline width, outline opacity, edge half-width (all in distance-field values, 0..1).
struct UiVertex {
  float x, y;
  float u, v;
  float r, g, b, a;
  float s0, s1, s2, s3;
  float kind;
};

class UiBatch {
 public:
  void clear() noexcept;

  // Shapes added from now on are scaled by `scale` about `centre` and their opacity multiplied by
  // `opacity` (a view's show animation).
  void setTransform(platform::Vec2 centre, float scale, float opacity) noexcept;
  void resetTransform() noexcept { setTransform(platform::Vec2(0.0f), 1.0f, 1.0f); }

  void rect(platform::Vec2 topLeft, platform::Vec2 size, glm::vec4 color);
  void roundedBox(platform::Vec2 centre, platform::Vec2 half, float radius, glm::vec4 color,
                  float softness = 0.0f);
  void disc(platform::Vec2 centre, float radius, glm::vec4 color, float softness = 0.0f) {
    roundedBox(centre, platform::Vec2(radius), radius, color, softness);
  }
  void ring(platform::Vec2 centre, float radius, float thickness, glm::vec4 color,
            float softness = 0.0f);
  // Text `size` pixels high, centred on `centre`: across on its advance, up and down on its
  // capitals. `outline` is the outline's width in pixels (0: none), drawn in black.
  void text(const FontAtlas& font, std::string_view utf8, platform::Vec2 centre, float size,
            glm::vec4 color, float outline = 0.0f, float outlineOpacity = 0.0f);

  [[nodiscard]] const std::vector<UiVertex>& vertices() const noexcept { return vertices_; }

 private:
  void quad(platform::Vec2 p0, platform::Vec2 p1, platform::Vec2 uv0, platform::Vec2 uv1,
            glm::vec4 color, glm::vec4 shape, UiShape kind);
  [[nodiscard]] platform::Vec2 place(platform::Vec2 p) const noexcept {
    return centre_ + (p - centre_) * scale_;
  }

  std::vector<UiVertex> vertices_;
  platform::Vec2 centre_{0.0f};
  float scale_ = 1.0f;
  float opacity_ = 1.0f;
};

}  // namespace render
