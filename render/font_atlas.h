// FontAtlas: the user interface's font as a signed-distance atlas (one byte a texel, 128 on the
// glyph's edge), so that text stays sharp at every size and can be drawn with an outline. It is
// baked from a TrueType file with stb_truetype by tools/bake_font.cpp at build time and committed
// (assets/fonts/); the game reads that file, which takes milliseconds where baking took a third
// of a second. No GL here: the pass that draws the text uploads pixels() as a one-channel texture.
//
//   render::FontAtlas font;
//   if (!font.loadBaked(assetsDir + "/" + render::kBakedFontPath, &error)) ...;
//   font.layout("Level1", 72.0f, x, baseline, [&](const render::GlyphQuad& q) { ... });
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// One glyph placed on the screen: its rectangle in pixels (y down) and where it lies in the atlas
// (texture coordinates, 0 to 1).
struct GlyphQuad {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

class FontAtlas {
 public:
  // The height (ascent to descent) the glyphs are baked at, in atlas texels.
  static constexpr float kBakeSize = 32.0f;
  // How far the distance field reaches beyond a glyph's edge, in atlas texels; a texel value of
  // 128 is the edge, and every 128 / kSpread of value is one texel of distance.
  static constexpr int kSpread = 4;

  // Reads the font file and bakes Latin-1 (code points 32 to 255). False with a reason when the
  // file cannot be read or is not a font. (font_bake.cpp; not in the web build.)
  [[nodiscard]] bool load(const std::string& ttfPath, std::string* error);
  // The baked atlas as a file's bytes, and back. loadBaked is false, with the file's name and
  // what is wrong with it, when it cannot be read or is no atlas of this version and size.
  [[nodiscard]] std::string serialize() const;
  [[nodiscard]] bool loadBaked(const std::string& path, std::string* error);
  [[nodiscard]] bool parseBaked(std::string_view bytes, std::string* why);
  [[nodiscard]] bool loaded() const noexcept { return width_ > 0; }

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const noexcept { return pixels_; }

  // Metrics for text `size` pixels high (ascent to descent), in pixels.
  [[nodiscard]] float advanceWidth(std::string_view utf8, float size) const noexcept;
  [[nodiscard]] float capHeight(float size) const noexcept { return capHeight_ * size / kBakeSize; }
  // Pixels of screen per texel of the atlas at this size: how wide the distance field is on screen.
  [[nodiscard]] static float screenPerTexel(float size) noexcept { return size / kBakeSize; }

  // Calls `emit(const GlyphQuad&)` for every visible glyph of the text, the pen starting at
  // `x` on the baseline `baseline` (y down). Characters the font lacks show as '?'.
  template <class Emit>
  void layout(std::string_view utf8, float size, float x, float baseline, Emit&& emit) const {
    const float k = size / kBakeSize;
    int previous = -1;
    for (std::size_t i = 0; i < utf8.size();) {
      const int c = glyphIndex(nextCodePoint(utf8, i));
      x += kerning(previous, c) * k;
      const Glyph& g = glyphs_[static_cast<std::size_t>(c)];
      if (g.visible) {
        emit(GlyphQuad{x + g.x0 * k, baseline + g.y0 * k, x + g.x1 * k, baseline + g.y1 * k, g.s0,
                       g.t0, g.s1, g.t1});
      }
      x += g.advance * k;
      previous = c;
    }
  }

  // The next code point of UTF-8 text from byte `i` (advanced past it); a malformed byte reads
  // as itself, so Latin-1 text also shows.
  [[nodiscard]] static int nextCodePoint(std::string_view utf8, std::size_t& i) noexcept;

 private:
  static constexpr int kFirst = 32;
  static constexpr int kCount = 256;  // code points below this have a slot
  static constexpr int kAsciiLast = 126;
  static constexpr int kAsciiCount = kAsciiLast - kFirst + 1;
  static constexpr auto kKerningEntries = static_cast<std::size_t>(kAsciiCount * kAsciiCount);

  struct Glyph {
    float advance = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // texels from the pen on the baseline, y down
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    bool visible = false;
    bool present = false;
  };

  [[nodiscard]] int glyphIndex(int codePoint) const noexcept;
  [[nodiscard]] float kerning(int left, int right) const noexcept;

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<Glyph, kCount> glyphs_{};
  // Kerning between printable ASCII pairs, in texels: [(left - 32) * 95 + right - 32].
  std::vector<float> asciiKerning_;
  float capHeight_ = 0;
};

// Where the baked atlas of the user interface's font sits in the assets folder.
inline constexpr const char* kBakedFontPath = "fonts/DejaVuSans-Bold.atlas";

// The font the user interface uses: DejaVu Sans Bold from `assetsDir` (fonts/ or the folder
// itself) if it ships there, else the system's copy (Debian's fonts-dejavu-core). Empty, with
// every place looked at in `error`, when there is none.
[[nodiscard]] std::string findUiFont(const std::string& assetsDir, std::string* error);

}  // namespace render
