/*
 * Turns a font atlas into one byte string and back, and decodes and measures text against it. The
 * bytes carry no names or offsets, so serialize and parseBaked must agree on order, types and
 * table sizes; a change to one needs the same change in the other and a new kVersion. Text passes
 * through nextCodePoint and then glyphIndex, whose result is a slot in the glyph table and the
 * input to kerning.
 */
#include "render/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/read_file.h"

namespace render {

namespace {

// The baked file: a header, the glyph table, the kerning table and the pixels, all little-endian
// (both targets are). Each pixel is stored as its difference from the one above: the distance
// field changes smoothly, so the differences are small and compress better than the values.
constexpr char kMagic[4] = {'I', 'R', 'F', 'A'};
constexpr std::uint32_t kVersion = 1;

// Appends a value's raw memory, so the type given to put fixes the width in the file; that is why
// the callers cast to fixed-width types.
class Writer {
 public:
  template <class T>
  void put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
  }
  std::string out;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  bool get(T& value) {
    // at_ never passes the end, so this unsigned subtraction cannot wrap. A failed read leaves
    // value and at_ as they were.
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  [[nodiscard]] std::string_view rest() const { return bytes_.substr(at_); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::string FontAtlas::serialize() const {
  Writer w;
  w.out.append(kMagic, sizeof(kMagic));
  w.put(kVersion);
  w.put(static_cast<std::uint32_t>(width_));
  w.put(static_cast<std::uint32_t>(height_));
  w.put(kBakeSize);
  w.put(static_cast<std::uint32_t>(kSpread));
  w.put(capHeight_);
  for (const Glyph& g : glyphs_) {
    // Bit 0 is visible and bit 1 is present: a glyph with an advance but no picture is written as
    // 2.
    w.put(static_cast<std::uint8_t>((g.visible ? 1 : 0) | (g.present ? 2 : 0)));
    for (float f : {g.advance, g.x0, g.y0, g.x1, g.y1, g.s0, g.t0, g.s1, g.t1}) w.put(f);
  }
  for (std::size_t i = 0; i < kKerningEntries; ++i) {
    // An atlas without kerning still writes all 95 * 95 = 9025 entries, as zeros, because the
    // reader expects the full table.
    w.put(i < asciiKerning_.size() ? asciiKerning_[i] : 0.0f);
  }
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    // The difference wraps modulo 256: 10 below 250 is stored as 16, and 250 + 16 comes back as
    // 10.
    const std::uint8_t above = i >= static_cast<std::size_t>(width_) ? pixels_[i - width_] : 0;
    w.put(static_cast<std::uint8_t>(pixels_[i] - above));
  }
  return std::move(w.out);
}

bool FontAtlas::loadBaked(const std::string& path, std::string* error) {
  std::string bytes;
  if (platform::readWholeFile(path, bytes) != platform::ReadFile::Done) {
    if (error != nullptr) *error = "the font atlas " + path + " cannot be read";
    return false;
  }
  std::string why;
  if (!parseBaked(bytes, &why)) {
    if (error != nullptr) *error = "the font atlas " + path + " " + why;
    return false;
  }
  return true;
}

// Reads straight into this atlas, so each failure resets it to an empty one and loaded() turns
// false rather than leaving half a table.
bool FontAtlas::parseBaked(std::string_view bytes, std::string* why) {
  auto fail = [&](const char* text) {
    *this = FontAtlas();
    if (why != nullptr) *why = text;
    return false;
  };
  if (bytes.substr(0, sizeof(kMagic)) != std::string_view(kMagic, sizeof(kMagic))) {
    return fail("is not a baked font atlas");
  }
  Reader r(bytes.substr(sizeof(kMagic)));
  std::uint32_t version = 0, width = 0, height = 0, spread = 0;
  float bakeSize = 0.0f;
  if (!r.get(version) || version != kVersion) return fail("is of another version; bake it again");
  if (!r.get(width) || !r.get(height) || !r.get(bakeSize) || !r.get(spread) || !r.get(capHeight_)) {
    return fail("is cut short");
  }
  if (bakeSize != kBakeSize || spread != static_cast<std::uint32_t>(kSpread)) {
    return fail("was baked at another size; bake it again");
  }
  // Checked before the two are multiplied: at most 8192 * 8192 = 67108864, which fits even a
  // 32-bit size_t.
  if (width == 0 || height == 0 || width > 8192 || height > 8192) {
    return fail("has no sensible size");
  }
  for (Glyph& g : glyphs_) {
    std::uint8_t flags = 0;
    bool read = r.get(flags);
    for (float* f : {&g.advance, &g.x0, &g.y0, &g.x1, &g.y1, &g.s0, &g.t0, &g.s1, &g.t1}) {
      read = read && r.get(*f);
    }
    if (!read) return fail("is cut short");
    g.visible = (flags & 1) != 0;
    g.present = (flags & 2) != 0;
  }
  asciiKerning_.assign(kKerningEntries, 0.0f);
  for (float& k : asciiKerning_) {
    if (!r.get(k)) return fail("is cut short");
  }
  const std::string_view rows = r.rest();
  if (rows.size() != static_cast<std::size_t>(width) * height) {
    return fail(rows.size() < static_cast<std::size_t>(width) * height ? "is cut short"
                                                                       : "has bytes after its end");
  }
  // glyphIndex falls back to '?' without looking, so an atlas lacking it is refused here.
  if (!glyphs_['?'].present) return fail("has no '?'");
  pixels_.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Needs the row above already restored, so the pixels are rebuilt from the top down.
    const std::uint8_t above = i >= width ? pixels_[i - width] : 0;
    pixels_[i] = static_cast<std::uint8_t>(above + static_cast<std::uint8_t>(rows[i]));
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

float FontAtlas::advanceWidth(std::string_view utf8, float size) const noexcept {
  float width = 0.0f;
  int previous = -1;
  for (std::size_t i = 0; i < utf8.size();) {
    const int c = glyphIndex(nextCodePoint(utf8, i));
    // The first character has previous at -1, below kFirst, and so gets no kerning.
    width += kerning(previous, c) + glyphs_[static_cast<std::size_t>(c)].advance;
    previous = c;
  }
  return width * size / kBakeSize;
}

int FontAtlas::nextCodePoint(std::string_view s, std::size_t& i) noexcept {
  const auto lead = static_cast<unsigned char>(s[i]);
  int length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  }
  if (length <= 1 || i + static_cast<std::size_t>(length) > s.size()) {
    ++i;
    return lead;
  }
  // Keeps the lead's payload bits: for C3 A9 the mask 1F leaves 3, and 3 * 64 + 41 gives 233.
  int cp = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is consumed, so the bytes after it are decoded afresh.
      ++i;
      return lead;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return cp;
}

int FontAtlas::glyphIndex(int codePoint) const noexcept {
  if (codePoint >= kFirst && codePoint < kCount &&
      glyphs_[static_cast<std::size_t>(codePoint)].present) {
    return codePoint;
  }
  return '?';
}

float FontAtlas::kerning(int left, int right) const noexcept {
  if (left < kFirst || left > kAsciiLast || right < kFirst || right > kAsciiLast ||
      asciiKerning_.empty()) {
    return 0.0f;
  }
  // One row per left character: 'A' then 'V' is 33 * 95 + 54 = 3189.
  return asciiKerning_[static_cast<std::size_t>((left - kFirst) * kAsciiCount + right - kFirst)];
}

}  // namespace render
