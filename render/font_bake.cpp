// Baking the font atlas from a TrueType file with stb_truetype: what tools/bake_font.cpp runs at
// build time. The game itself reads the baked file (font_atlas.cpp), so the web page links none
// of this.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/read_file.h"
#include "render/font_atlas.h"

// The library is ours to compile here, once; its own code is not held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace render {

namespace {

// The width is fixed and the height grows with the shelves.
constexpr int kAtlasWidth = 1024;
constexpr int kGap = 1;  // texels between glyphs, so filtering never reads a neighbour
constexpr const char* kFontFile = "DejaVuSans-Bold.ttf";

// One glyph between its rendering and its copy into the atlas. sdf stays null for a glyph with
// nothing to draw, which is still kept for its advance.
struct Baked {
  int codePoint = 0;
  int glyph = 0;
  float advance = 0;
  unsigned char* sdf = nullptr;  // owned; freed with stbtt_FreeSDF
  int w = 0, h = 0, xoff = 0, yoff = 0;
  int x = 0, y = 0;  // place in the atlas
};

bool readWhole(const std::string& path, std::vector<unsigned char>& out) {
  std::string bytes;
  if (platform::readWholeFile(path, bytes) != platform::ReadFile::Done) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

// Renders the glyphs first and places them afterwards, since the atlas height is known only once
// the last shelf is filled. The members are written after the last failure return, so a failed
// load leaves an earlier atlas untouched.
bool FontAtlas::load(const std::string& ttfPath, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::vector<unsigned char> data;
  if (!readWhole(ttfPath, data) || data.empty()) {
    return fail("the font " + ttfPath + " cannot be read");
  }
  stbtt_fontinfo info;
  const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  // info keeps a pointer into data, which therefore has to outlive the later stbtt calls.
  if (offset < 0 || stbtt_InitFont(&info, data.data(), offset) == 0) {
    return fail("the font " + ttfPath + " is not a TrueType font");
  }
  // Font units to atlas texels, with ascent to descent spanning kBakeSize.
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  const auto onEdge = static_cast<unsigned char>(128);
  // 128 / 4 = 32 per texel: two texels outside the edge the value is 128 - 64 = 64, and at four it
  // reaches 0.
  const float valuePerTexel = 128.0f / static_cast<float>(kSpread);

  std::vector<Baked> baked;
  baked.reserve(kCount - kFirst);
  for (int cp = kFirst; cp < kCount; ++cp) {
    const int glyph = stbtt_FindGlyphIndex(&info, cp);
    if (glyph == 0) continue;  // the font lacks it; '?' stands in
    Baked b;
    b.codePoint = cp;
    b.glyph = glyph;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    b.advance = static_cast<float>(advance) * scale;
    b.sdf = stbtt_GetGlyphSDF(&info, scale, glyph, kSpread, onEdge, valuePerTexel, &b.w, &b.h,
                              &b.xoff, &b.yoff);
    // The vector's copy now holds the pointer, and freeAll releases it from there; each return
    // after this loop has to call freeAll first.
    baked.push_back(b);
  }
  auto freeAll = [&] {
    for (auto& b : baked) {
      if (b.sdf != nullptr) stbtt_FreeSDF(b.sdf, nullptr);
      b.sdf = nullptr;
    }
  };
  const bool hasQuestionMark =
      std::any_of(baked.begin(), baked.end(), [](const Baked& b) { return b.codePoint == '?'; });
  if (!hasQuestionMark) {
    freeAll();
    return fail("the font " + ttfPath + " has no glyphs for Latin text");
  }

  // Shelves, left to right, in code point order: the glyphs are all of one size class, so this
  // fills the atlas about as well as a real packer would.
  int x = kGap, y = kGap, shelf = 0;
  for (auto& b : baked) {
    if (b.sdf == nullptr) continue;
    // The gap on the right counts too: a glyph 30 wide at x = 994 needs 994 + 30 + 1 = 1025
    // texels, so it starts the next shelf.
    if (x + b.w + kGap > kAtlasWidth) {
      x = kGap;
      y += shelf + kGap;
      shelf = 0;
    }
    b.x = x;
    b.y = y;
    x += b.w + kGap;
    shelf = std::max(shelf, b.h);
  }
  width_ = kAtlasWidth;
  height_ = y + shelf + kGap;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  // Cleared so that a code point this font lacks does not keep its glyph from an earlier load.
  glyphs_ = {};
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  for (const auto& b : baked) {
    Glyph& g = glyphs_[static_cast<std::size_t>(b.codePoint)];
    g.present = true;
    g.advance = b.advance;
    // Present but not visible: the pen still moves by the advance and layout emits no quad.
    if (b.sdf == nullptr) continue;
    for (int row = 0; row < b.h; ++row) {
      // The glyph's rows lie b.w apart and the atlas rows width_ apart, so they are copied one at
      // a time.
      std::copy_n(b.sdf + static_cast<std::ptrdiff_t>(row) * b.w, b.w,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(b.y + row) * width_ + b.x);
    }
    g.visible = true;
    // The offsets from the pen include the kSpread border, and y is down, so a top above the
    // baseline is negative. layout scales these without further correction.
    g.x0 = static_cast<float>(b.xoff);
    g.y0 = static_cast<float>(b.yoff);
    g.x1 = static_cast<float>(b.xoff + b.w);
    g.y1 = static_cast<float>(b.yoff + b.h);
    g.s0 = static_cast<float>(b.x) / w;
    g.t0 = static_cast<float>(b.y) / h;
    g.s1 = static_cast<float>(b.x + b.w) / w;
    g.t1 = static_cast<float>(b.y + b.h) / h;
  }

  asciiKerning_.assign(static_cast<std::size_t>(kAsciiCount * kAsciiCount), 0.0f);
  for (int left = kFirst; left <= kAsciiLast; ++left) {
    const int gl = stbtt_FindGlyphIndex(&info, left);
    // A character the font lacks keeps zero kerning.
    if (gl == 0) continue;
    for (int right = kFirst; right <= kAsciiLast; ++right) {
      const int gr = stbtt_FindGlyphIndex(&info, right);
      if (gr == 0) continue;
      asciiKerning_[static_cast<std::size_t>((left - kFirst) * kAsciiCount + right - kFirst)] =
          static_cast<float>(stbtt_GetGlyphKernAdvance(&info, gl, gr)) * scale;
    }
  }
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Font units have y up, so y1 is the top of the 'H' above the baseline. Without an 'H' the
  // height is taken as 0.7 of the bake size, 22.4 texels.
  capHeight_ = stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1) != 0
                   ? static_cast<float>(y1) * scale
                   : kBakeSize * 0.7f;
  freeAll();
  return true;
}

// The first candidate that is a regular file wins, so a font in the assets folder goes before the
// system's. The error_code overload makes a missing or unreadable path count as no match instead
// of throwing.
std::string findUiFont(const std::string& assetsDir, std::string* error) {
  const std::vector<std::string> candidates = {
      assetsDir + "/fonts/" + kFontFile,
      assetsDir + "/" + kFontFile,
      std::string("/usr/share/fonts/truetype/dejavu/") + kFontFile,
  };
  std::error_code ec;
  for (const auto& path : candidates) {
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  if (error != nullptr) {
    std::string places;
    for (const auto& path : candidates) places += (places.empty() ? "" : ", ") + path;
    *error = std::string("no font for the user interface: ") + kFontFile + " is in none of " +
             places + " (Debian ships it in fonts-dejavu-core)";
  }
  return {};
}

}  // namespace render
