// The baked font atlas: the committed file is what tools/bake_font.cpp makes from the system's
// DejaVu Sans Bold today (so a changed bake cannot ship a stale atlas), reading it back gives the
// same atlas, and a damaged or foreign file is refused with its name and what is wrong.
#include <gtest/gtest.h>

#if INSECT_HAVE_RENDER

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "render/font_atlas.h"

namespace fs = std::filesystem;

namespace {

// ASSETS_DIR is a string literal macro, so it is wrapped in std::string first: adding a literal
// and a pointer with + would not compile.
const std::string kCommitted = std::string(ASSETS_DIR) + "/" + render::kBakedFontPath;

// The directory passed to the search does not exist, so the font has to be found elsewhere on the
// machine. EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
// a function that returns one. With no font found, the test fails and the caller still gets an
// atlas.
render::FontAtlas bakedFromSystemFont() {
  std::string error;
  const std::string font = render::findUiFont("/nonexistent", &error);
  EXPECT_FALSE(font.empty()) << error;
  render::FontAtlas atlas;
  EXPECT_TRUE(atlas.load(font, &error)) << error;
  return atlas;
}

// Collects the quads in the order layout hands them to the callback. Both atlases go through this
// one call with the same numbers, so any difference in the results comes from the atlases.
std::vector<render::GlyphQuad> quads(const render::FontAtlas& atlas, std::string_view text) {
  std::vector<render::GlyphQuad> out;
  atlas.layout(text, 57.0f, 3.0f, 40.0f, [&](const render::GlyphQuad& q) { out.push_back(q); });
  return out;
}

// "wb" empties an existing file first, so a shorter case leaves no tail of the case before it, and
// it keeps the bytes untranslated.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal failure here returns from this helper alone; the calling test carries on.
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(RenderFontBake, TheCommittedAtlasIsWhatTheToolBakesFromTheSystemFont) {
  std::string committed;
  ASSERT_EQ(platform::readWholeFile(kCommitted, committed), platform::ReadFile::Done) << kCommitted;
  // If this fails, run: build/release/bake-font assets/fonts/DejaVuSans-Bold.atlas
  EXPECT_TRUE(bakedFromSystemFont().serialize() == committed)
      << kCommitted << " is stale: bake it again";
}

TEST(RenderFontBake, AReadBackAtlasLaysTextOutAsTheBakedOne) {
  const render::FontAtlas baked = bakedFromSystemFont();
  render::FontAtlas read;
  std::string error;
  ASSERT_TRUE(read.loadBaked(kCommitted, &error)) << error;
  EXPECT_EQ(read.width(), baked.width());
  EXPECT_EQ(read.height(), baked.height());
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole image.
  EXPECT_TRUE(read.pixels() == baked.pixels());
  EXPECT_EQ(read.capHeight(64), baked.capHeight(64));
  // Kerned pairs, Latin-1 letters and a character the font lacks ('?' stands in).
  for (std::string_view text : {"AVAWAY Level12", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD"}) {
    EXPECT_EQ(read.advanceWidth(text, 64), baked.advanceWidth(text, 64)) << text;
    const auto a = quads(read, text);
    const auto b = quads(baked, text);
    // Must hold before the loop below, which indexes b by a's size.
    ASSERT_EQ(a.size(), b.size()) << text;
    // With no quads the loop would compare nothing and pass.
    ASSERT_FALSE(a.empty()) << text;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].x0, b[i].x0);
      EXPECT_EQ(a[i].x1, b[i].x1);
      EXPECT_EQ(a[i].y0, b[i].y0);
      EXPECT_EQ(a[i].s0, b[i].s0);
      EXPECT_EQ(a[i].t1, b[i].t1);
    }
  }
}

TEST(RenderFontBake, RefusesDamagedOrForeignFilesWithTheirName) {
  std::string good;
  ASSERT_EQ(platform::readWholeFile(kCommitted, good), platform::ReadFile::Done);
  std::string otherVersion = good;
  // Changing byte 4 is enough for the file to be refused as another version, while the bytes
  // before it still mark it as a baked atlas.
  otherVersion[4] = static_cast<char>(otherVersion[4] + 1);
  std::string otherSize = good;
  otherSize[16] = static_cast<char>(otherSize[16] + 1);  // the bake size's float
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  // The damaged rows are cut from or added to the good file, so one thing is wrong in each of
  // them. Cuts at 10 bytes, at 500 and one byte before the end stop the reader at different
  // stages, and all must give the same message.
  const Case cases[] = {
      {"empty", "", "is not a baked font atlas"},
      {"text", "this is not an atlas", "is not a baked font atlas"},
      {"header only", good.substr(0, 10), "is cut short"},
      {"glyphs cut", good.substr(0, 500), "is cut short"},
      {"pixels cut", good.substr(0, good.size() - 1), "is cut short"},
      {"trailing bytes", good + "x", "has bytes after its end"},
      {"other version", otherVersion, "another version"},
      {"other size", otherSize, "another size"},
  };
  // The process id keeps test programs running at the same time from writing over each other's
  // file.
  const fs::path path =
      fs::temp_directory_path() / ("font-bake-" + std::to_string(getpid()) + ".atlas");
  for (const Case& c : cases) {
    writeFile(path, c.bytes);
    // A new atlas for each case, so loaded() cannot be left over from an earlier one.
    render::FontAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.loadBaked(path.string(), &error)) << c.what;
    EXPECT_FALSE(atlas.loaded()) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(path.string()), std::string::npos) << c.what << ": " << error;
  }
  fs::remove(path);
  render::FontAtlas atlas;
  std::string error;
  // A file that cannot be opened has its own message, apart from those for bad contents.
  EXPECT_FALSE(atlas.loadBaked("/nonexistent/font.atlas", &error));
  EXPECT_NE(error.find("/nonexistent/font.atlas cannot be read"), std::string::npos) << error;
}

}  // namespace

#endif  // INSECT_HAVE_RENDER
