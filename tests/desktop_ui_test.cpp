// The user-interface pass's CPU side, without GL: the font baked from DejaVu Sans Bold (where
// it is found, UTF-8, kerning, the '?' stand-in), the batch's text placement and show-animation
// transform, and the list of user-interface objects with their looks, gathered again when a
// reload replaces the objects.
#include <gtest/gtest.h>

#if INSECT_HAVE_RENDER

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/views.h"
#include "render/font_atlas.h"
#include "render/ui_batch.h"
#include "render/ui_items.h"
#include "scene_fixture.h"

namespace fs = std::filesystem;

namespace {

// Builds the atlas on the first call and shares it with the later tests. The folder name has no
// font behind it, so the lookup falls back to the system's copy. A failed EXPECT in the lambda is
// charged to whichever test calls first and an atlas is still returned, so a test that depends on
// the font has to check loaded() itself.
const render::FontAtlas& font() {
  static const render::FontAtlas atlas = [] {
    render::FontAtlas a;
    std::string error;
    const std::string path = render::findUiFont("/nonexistent", &error);
    EXPECT_FALSE(path.empty()) << error;
    EXPECT_TRUE(a.load(path, &error)) << error;
    return a;
  }();
  return atlas;
}

// Gathers what layout() hands its callback, with the pen starting at 0, 0. Only drawn glyphs
// arrive, so the count can be lower than the number of characters.
std::vector<render::GlyphQuad> quads(std::string_view text, float size) {
  std::vector<render::GlyphQuad> out;
  font().layout(text, size, 0.0f, 0.0f, [&](const render::GlyphQuad& q) { out.push_back(q); });
  return out;
}

// Starts inside out, with the minima at the largest float and the maxima at its negative, so the
// first vertex replaces all four. The initialisers read x0, which must therefore stay declared
// first. With no vertices the extent stays inside out.
struct Extent {
  float x0 = std::numeric_limits<float>::max(), y0 = x0;
  float x1 = -x0, y1 = -x0;
};

Extent extentOf(const std::vector<render::UiVertex>& vertices) {
  Extent e;
  for (const auto& v : vertices) {
    e.x0 = std::min(e.x0, v.x);
    e.x1 = std::max(e.x1, v.x);
    e.y0 = std::min(e.y0, v.y);
    e.y1 = std::max(e.y1, v.y);
  }
  return e;
}

TEST(DesktopUiFont, FindsTheFontInTheAssetsBeforeTheSystemsCopy) {
  // The process id keeps test runs going on at the same time out of each other's folder, and
  // remove_all clears what an aborted run with the same id left behind.
  const fs::path dir = fs::temp_directory_path() / ("desktop-ui-font-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "fonts");
  std::string error;
  // Only an empty fonts folder exists so far, so the system's path must come back. The ASSERT
  // stops here without it, as the copies below need it as their source.
  const std::string system = render::findUiFont(dir.string(), &error);
  ASSERT_FALSE(system.empty()) << error;
  EXPECT_EQ(system, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

  // The copies go in from the weaker place to the stronger: the one in the folder itself beats the
  // system's, then the one under fonts beats both while they are all present. In the reverse order
  // the middle place would never be seen to win.
  fs::copy_file(system, dir / "DejaVuSans-Bold.ttf");
  EXPECT_EQ(render::findUiFont(dir.string(), &error), (dir / "DejaVuSans-Bold.ttf").string());
  fs::copy_file(system, dir / "fonts" / "DejaVuSans-Bold.ttf");
  EXPECT_EQ(render::findUiFont(dir.string(), &error),
            (dir / "fonts" / "DejaVuSans-Bold.ttf").string());
  fs::remove_all(dir);
}

TEST(DesktopUiFont, RefusesFilesThatAreNoFontWithTheirName) {
  const fs::path notFont = fs::temp_directory_path() / ("not-a-font-" + std::to_string(getpid()));
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // load() reads it.
  std::ofstream(notFont) << "this is not a TrueType file";
  struct Case {
    std::string path;
    const char* expected;
  };
  for (const Case& c : {Case{notFont.string(), "is not a TrueType font"},
                        Case{"/nonexistent/font.ttf", "cannot be read"}}) {
    render::FontAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.load(c.path, &error)) << c.path;
    EXPECT_FALSE(atlas.loaded());
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
  fs::remove(notFont);
}

TEST(DesktopUiFont, DecodesUtf8AndReadsMalformedBytesAsThemselves) {
  struct Case {
    std::string text;
    int codePoint;
    std::size_t length;
  };
  // The length is how many bytes the index must move. A malformed lead byte takes only itself, so
  // the byte after it is still read. The "A" after \xC3 is a literal of its own because a hex
  // escape swallows every hex digit that follows, and A is one.
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},             // é
      {"\xE2\x82\xAC", 0x20AC, 3},       // €
      {"\xF0\x9F\x98\x80", 0x1F600, 4},  // an emoji
      {"\xC3", 0xC3, 1},                 // cut short
      {"\xC3"
       "A",
       0xC3, 1},          // not followed by a continuation byte
      {"\xA9", 0xA9, 1},  // a lone continuation byte (Latin-1 ©)
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(render::FontAtlas::nextCodePoint(c.text, i), c.codePoint) << c.text;
    EXPECT_EQ(i, c.length) << c.text;
  }
}

TEST(DesktopUiFont, LaysTextOutLeftToRightWithKerningAndScalesWithSize) {
  ASSERT_TRUE(font().loaded());
  EXPECT_GT(font().width(), 0);
  // One element per texel: the atlas has a single channel.
  EXPECT_EQ(font().pixels().size(),
            static_cast<std::size_t>(font().width()) * static_cast<std::size_t>(font().height()));
  // A kerned pair sits closer than its letters apart.
  EXPECT_LT(font().advanceWidth("AV", 64),
            font().advanceWidth("A", 64) + font().advanceWidth("V", 64));
  // Doubling the size doubles the advance, kerning included; the tolerance only absorbs float
  // rounding.
  EXPECT_NEAR(font().advanceWidth("Level1", 100), 2.0f * font().advanceWidth("Level1", 50), 1e-3);

  const auto glyphs = quads("Level1", 64);
  ASSERT_EQ(glyphs.size(), 6u);
  for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_GT(glyphs[i].x0, glyphs[i - 1].x0);
  // An empty s or t range would leave a glyph with nothing to sample from the atlas.
  for (const auto& g : glyphs) {
    EXPECT_LT(g.s0, g.s1);
    EXPECT_LT(g.t0, g.t1);
    EXPECT_GE(g.s0, 0.0f);
    EXPECT_LE(g.t1, 1.0f);
  }
  // A space advances the pen and draws nothing.
  EXPECT_EQ(quads("a b", 64).size(), 2u);
  EXPECT_GT(font().advanceWidth("a b", 64), font().advanceWidth("ab", 64));
}

TEST(DesktopUiFont, CharactersTheFontLacksShowAsQuestionMarks) {
  // Three bytes must give one quad, not a question mark for each byte. An equal s0 means the same
  // patch of the atlas, and an equal x1 the same width on screen.
  const auto missing = quads("\xE4\xB8\xAD", 64);  // a CJK character
  const auto question = quads("?", 64);
  ASSERT_EQ(missing.size(), 1u);
  ASSERT_EQ(question.size(), 1u);
  EXPECT_EQ(missing[0].s0, question[0].s0);
  EXPECT_EQ(missing[0].x1, question[0].x1);
  // Latin-1 letters are baked, not replaced.
  const auto accented = quads("\xC3\xA9", 64);
  ASSERT_EQ(accented.size(), 1u);
  EXPECT_NE(accented[0].s0, question[0].s0);
}

TEST(DesktopUiBatch, CentresTextOnItsAdvanceAndItsCapitals) {
  render::UiBatch batch;
  const platform::Vec2 centre(300, 200);
  batch.text(font(), "HH", centre, 80, glm::vec4(1));
  const Extent e = extentOf(batch.vertices());
  // Two glyphs of two triangles each, with three vertices a triangle: 12.
  ASSERT_EQ(batch.vertices().size(), 12u);
  EXPECT_NEAR((e.x0 + e.x1) * 0.5f, centre.x, 3.0f);
  // The capitals' quads reach as far above their top as below their foot (the field's margin).
  EXPECT_NEAR((e.y0 + e.y1) * 0.5f, centre.y, 1.5f);
  EXPECT_GT(e.y1 - e.y0, font().capHeight(80));
  for (const auto& v : batch.vertices())
    EXPECT_EQ(v.kind, static_cast<float>(render::UiShape::Text));
}

TEST(DesktopUiBatch, TransformScalesAboutItsCentreAndFadesEveryShape) {
  const platform::Vec2 centre(270, 480);
  render::UiBatch plain, shown;
  // Half scale and half opacity about the centre. The rect below has its right edge at 270 + 100 +
  // 40 = 410, which moves to 270 + 140 * 0.5 = 340, and its alpha drops from 0.8 to 0.4.
  shown.setTransform(centre, 0.5f, 0.5f);
  for (render::UiBatch* b : {&plain, &shown}) {
    b->rect(centre + platform::Vec2(100, 0), platform::Vec2(40, 20), glm::vec4(1, 0, 0, 0.8f));
    b->roundedBox(centre - platform::Vec2(0, 100), platform::Vec2(50, 20), 20, glm::vec4(1));
    b->ring(centre, 30, 4, glm::vec4(1));
    b->text(font(), "PLAY", centre + platform::Vec2(0, 200), 60, glm::vec4(1));
  }
  // The loop pairs vertices by index, so both batches must emit the same shapes in the same order
  // and number.
  ASSERT_EQ(plain.vertices().size(), shown.vertices().size());
  for (std::size_t i = 0; i < plain.vertices().size(); ++i) {
    const auto& a = plain.vertices()[i];
    const auto& b = shown.vertices()[i];
    EXPECT_NEAR(b.a, a.a * 0.5f, 1e-6) << i;
    if (a.kind == static_cast<float>(render::UiShape::Text)) continue;  // glyph edges round
    EXPECT_NEAR(b.x - centre.x, (a.x - centre.x) * 0.5f, 1.0f) << i;
    EXPECT_NEAR(b.y - centre.y, (a.y - centre.y) * 0.5f, 1.0f) << i;
  }
  // Fully faded out, nothing is drawn at all.
  render::UiBatch hidden;
  hidden.setTransform(centre, 1.0f, 0.0f);
  hidden.rect(centre, platform::Vec2(10), glm::vec4(1));
  EXPECT_TRUE(hidden.vertices().empty());
  // clear() empties the list and drops the transform.
  shown.clear();
  // The second argument is a half size, so this corner lies at x = 10. Had the old transform
  // survived, it would be at 270 + (10 - 270) * 0.5 = 140.
  shown.rect(platform::Vec2(0), platform::Vec2(10), glm::vec4(1));
  EXPECT_EQ(shown.vertices()[2].x, 10.0f);
}

TEST(DesktopUiBatch, RoundedCornersNeverExceedHalfTheShortSide) {
  render::UiBatch batch;
  // A radius of 500 is asked for, but the half sizes are 80 and 30, so it is cut to 30. The
  // vertices carry the half sizes in s0 and s1 and the radius in s2.
  batch.roundedBox(platform::Vec2(100, 100), platform::Vec2(80, 30), 500, glm::vec4(1), 4);
  ASSERT_EQ(batch.vertices().size(), 6u);
  const auto& v = batch.vertices()[0];
  EXPECT_EQ(v.s0, 80.0f);
  EXPECT_EQ(v.s1, 30.0f);
  EXPECT_EQ(v.s2, 30.0f);
  // The quad reaches past the edge by the softness and the anti-aliasing margin.
  const Extent e = extentOf(batch.vertices());
  EXPECT_GE(e.x1 - e.x0, 2 * (80 + 4));
}

TEST(DesktopUiLook, ReadsShapeColourAndRectKeepingDefaultsForBadValues) {
  struct Case {
    const char* json;
    render::UiLookShape shape;
    glm::vec4 color;
    bool hasRect;
  };
  // A missing alpha reads as 1, and channels are clamped to 0..1, so 2 and -1 become 1 and 0. A
  // colour that isn't numbers falls back to white without costing the look its rect, and a rect
  // with three numbers is dropped. An unknown shape gives None but keeps its colour, and JSON that
  // is no object gives all defaults.
  const Case cases[] = {
      {R"({"shape": "panel", "color": [0.5, 0.1, 0.2, 0.45]})",
       render::UiLookShape::Panel,
       {0.5f, 0.1f, 0.2f, 0.45f},
       false},
      {R"({"shape": "button", "color": [1, 0.78, 0.15]})",
       render::UiLookShape::Button,
       {1, 0.78f, 0.15f, 1},
       false},
      {R"({"shape": "ring", "color": [2, -1, 0.5, 1]})",
       render::UiLookShape::Ring,
       {1, 0, 0.5f, 1},
       false},
      {R"({"shape": "panel", "color": ["red"], "rect": [0, 0, 100, 50]})",
       render::UiLookShape::Panel,
       {1, 1, 1, 1},
       true},
      {R"({"shape": "panel", "rect": [0, 0, 100]})",
       render::UiLookShape::Panel,
       {1, 1, 1, 1},
       false},
      {R"({"shape": "box", "color": [0.2, 0.2, 0.2]})",
       render::UiLookShape::None,
       {0.2f, 0.2f, 0.2f, 1},
       false},
      {R"("panel")", render::UiLookShape::None, {1, 1, 1, 1}, false},
  };
  for (const auto& c : cases) {
    const render::UiLook look = render::parseUiLook(nlohmann::json::parse(c.json));
    EXPECT_EQ(look.shape, c.shape) << c.json;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(look.color[i], c.color[i]) << c.json;
    EXPECT_EQ(look.rect.has_value(), c.hasRect) << c.json;
  }
}

// "ground" and "ui" carry no user-interface component and must be left out, even though "ground"
// has a look. "hiddenView" is inactive, and "pointer" sits beside the views, not under one.
constexpr const char* kUiScene = R"({"objects": [
  {"id": "ground", "look": {"shape": "box"}},
  {"id": "ui", "children": [
    {"id": "panel", "look": {"shape": "panel", "color": [0, 0, 1, 0.5], "rect": [0, 0, 1080, 300]},
     "components": [{"type": "View"}],
     "children": [
       {"id": "title", "components": [{"type": "Label", "text": "Hi"}]},
       {"id": "go", "look": {"shape": "button", "color": [0, 1, 0]},
        "components": [{"type": "Button", "name": "go", "text": "GO", "rect": [0, 0, 10, 10],
                        "onPress": []}]}]},
    {"id": "hiddenView", "active": false, "components": [{"type": "View"}]},
    {"id": "pointer", "look": {"shape": "ring"}, "components": [{"type": "UiElement"}]}]}
]})";

TEST(DesktopUiItems, GathersUserInterfaceObjectsWithLooksAndTheViewThatAnimatesThem) {
  testing_support::SceneFixture f;
  f.loadText(kUiScene);
  render::UiItems items;
  items.refresh(*f.world);
  const auto& list = items.items();
  std::vector<std::string> ids;
  for (const auto& item : list) ids.push_back(item.object->id());
  // Parents come before their children, in scene order, and an inactive view is listed too.
  EXPECT_EQ(ids, (std::vector<std::string>{"panel", "title", "go", "hiddenView", "pointer"}));
  ASSERT_EQ(list.size(), 5u);

  EXPECT_EQ(list[0].look.shape, render::UiLookShape::Panel);
  ASSERT_TRUE(list[0].look.rect.has_value());
  EXPECT_EQ(list[0].look.rect->w, 300.0f);
  EXPECT_NE(list[0].view, nullptr);
  // Compares addresses: the items point at the world's own components, so they are good only as
  // long as those objects live.
  EXPECT_EQ(list[1].label, &f.component<platform::Label>("title"));
  EXPECT_EQ(list[2].button, &f.component<platform::Button>("go"));
  EXPECT_EQ(list[2].look.color, glm::vec4(0, 1, 0, 1));
  EXPECT_NE(list[4].element, nullptr);
  EXPECT_EQ(list[4].look.shape, render::UiLookShape::Ring);
  // A view animates itself and what is under it; the pointer is under no view.
  EXPECT_EQ(list[0].animatedBy, 0);
  // animatedBy is an index into this same list: 0 is the panel's place, 3 is hiddenView's own, and
  // -1 means no view.
  EXPECT_EQ(list[1].animatedBy, 0);
  EXPECT_EQ(list[2].animatedBy, 0);
  EXPECT_EQ(list[3].animatedBy, 3);
  EXPECT_EQ(list[4].animatedBy, -1);
}

TEST(DesktopUiItems, GathersAgainWhenAReloadReplacesTheObjects) {
  testing_support::SceneFixture f;
  f.loadText(kUiScene);
  render::UiItems items;
  items.refresh(*f.world);
  // Kept only to compare addresses before the reload; it must not be followed afterwards.
  const platform::GameObject* before = items.items().front().object;
  // Nothing changed: the same list.
  items.refresh(*f.world);
  EXPECT_EQ(items.items().front().object, before);

  f.world->reloadScene(0);
  // The step comes before the refresh, so the list is gathered from the scene as the reload left
  // it.
  f.step();
  items.refresh(*f.world);
  ASSERT_EQ(items.items().size(), 5u);
  // Each item must be the very object the world now finds under that id. Comparing with the old
  // pointer would prove nothing, since a new object may be given an old address.
  for (const auto& item : items.items()) {
    EXPECT_EQ(f.world->find(item.object->id()), item.object) << item.object->id();
  }
}

}  // namespace

#endif  // INSECT_HAVE_RENDER
