/*
 * Draws one level as a map seen from straight above, in two stages. prepareLevelMap runs the scene
 * once to find the level's path, zones and characters, works out scale and centre, and leaves an
 * edited copy of the scene's JSON with coloured markers and a list of labels. drawLevelMap loads
 * that copy into a second world, renders it tile by tile, reduces the colours and blends the
 * labels in on the CPU. Both must be given the same width and height, because the scale and the
 * label points are in that picture's pixels.
 */
#include "render/level_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "enemies/enemy.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/int_store.h"
#include "platform/rigidbody.h"
#include "platform/spline.h"
#include "platform/views.h"
#include "platform/world.h"
#include "render/font_atlas.h"
#include "render/gl.h"
#include "render/offscreen_target.h"
#include "render/renderer.h"
#include "runner/gameevent.h"

namespace render {

namespace {

using platform::Vec3;
using Json = nlohmann::json;

constexpr float kLabelPixels = 13.0f;
// Added on each of the four sides of the covered area.
constexpr float kMarginUnits = 8.0f;
constexpr int kShadeStep = 24;

// A world holding the scene with `level` chosen, its start hooks run.
std::unique_ptr<platform::World> worldAt(std::shared_ptr<const platform::SceneDescription> scene,
                                         int level, int width, int height) {
  game::registerGameTypes();
  // The level is chosen through a store made for this world alone, counting from 0: level 3 is
  // written as 2.
  auto store = std::make_shared<platform::MemoryIntStore>();
  (void)store->write({{"Level", level - 1}, {"Leveltrash", level - 1}});
  platform::WorldOptions options;
  options.store = store;
  options.screenSize = {static_cast<float>(width), static_cast<float>(height)};
  options.warn = [](const std::string&) {};
  auto world = std::make_unique<platform::World>(options);
  world->load(std::move(scene));
  return world;
}

// The first one in the world's object order, or null when there is none.
game::LevelManager* levelManager(platform::World& world) {
  for (const auto& o : world.objects()) {
    if (auto* m = o->getComponent<game::LevelManager>()) return m;
  }
  return nullptr;
}

// Depth first through the children. The pointer leads into the JSON tree, and adding to an array
// that holds the found object can invalidate it, so it is looked up again for each change.
Json* findById(Json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (Json& o : list) {
    if (!o.is_object()) continue;
    if (o.value("id", std::string()) == id) return &o;
    if (auto it = o.find("children"); it != o.end()) {
      if (Json* found = findById(*it, id)) return found;
    }
  }
  return nullptr;
}

void addChild(Json& scene, const std::string& parent, Json child) {
  Json* o = findById(scene["objects"], parent);
  // An object that exists in the world but not in the file has no JSON to hang a marker on, and is
  // passed over.
  if (o == nullptr) return;
  (*o)["children"].push_back(std::move(child));
}

// The centre at 0.03 is half the height of 0.06, so the disc rests on its parent's origin instead
// of sinking halfway below it.
Json disc(const std::string& id, float radius, std::array<float, 3> colour) {
  return {{"id", id},
          {"look",
           {{"shape", "cylinder"},
            {"color", colour},
            {"radius", radius},
            {"height", 0.06},
            {"center", {0, 0.03, 0}}}}};
}

// The pointer belongs to the world the zone was collected from and is valid only while that world
// lives.
struct Zone {
  game::Gameevent* event;
  Vec3 position;
};

// Walks o and everything below it. The tests are independent, so one object can enter more than
// one list, and the order found is the tree's order.
void collect(platform::GameObject& o, std::vector<Zone>& zones,
             std::vector<platform::GameObject*>& enemies,
             std::vector<platform::GameObject*>& hostages,
             std::vector<platform::GameObject*>& props) {
  if (auto* z = o.getComponent<game::Gameevent>()) zones.push_back({z, o.transform().position()});
  if (o.getComponent<game::Enemy>() != nullptr) enemies.push_back(&o);
  if (o.tag() == "Hostage" && o.getComponent<platform::Collider>() != nullptr)
    hostages.push_back(&o);
  if (o.getComponent<platform::Rigidbody>() != nullptr) props.push_back(&o);
  for (platform::GameObject* child : o.children()) collect(*child, zones, enemies, hostages, props);
}

std::string speedText(float speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(speed));
  return text;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Returns false with a reason in error, which must not be null. out is written only after the last
// check that can return false, and its labels are appended to whatever it already holds.
bool prepareLevelMap(const std::string& scenePath, int level, int width, int height,
                     LevelMapScene& out, std::string* error) {
  std::ifstream in(scenePath, std::ios::binary);
  if (!in) {
    *error = "cannot read the scene " + scenePath;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::shared_ptr<const platform::SceneDescription> description;
  try {
    game::registerGameTypes();
    description = platform::parseScene(text.str(), scenePath);
  } catch (const platform::SceneError& e) {
    *error = e.problems().empty() ? std::string(e.what()) : e.problems().front();
    return false;
  }
  auto world = worldAt(description, level, width, height);
  game::LevelManager* manager = levelManager(*world);
  // Without a manager the count is 0, so the range check below refuses every level and the manager
  // is not null after it.
  const int count = manager != nullptr ? static_cast<int>(manager->Alllevel.size()) : 0;
  if (level < 1 || level > count) {
    *error = "level " + std::to_string(level) + " is not in the scene: it has " +
             plural(static_cast<std::size_t>(count), "level", "levels");
    return false;
  }
  // drawLevelMap also steps its world once, so the positions measured here and the picture drawn
  // there are both one step in.
  world->step();
  const std::size_t index = static_cast<std::size_t>(level - 1);
  platform::GameObject* root = manager->Alllevel[index].get();
  platform::GameObject* start = manager->Allstartedcube[index].get();
  platform::Spline* spline = manager->Allspline[index].get();
  if (root == nullptr || spline == nullptr) {
    *error = "level " + std::to_string(level) + " has no level object or no spline";
    return false;
  }

  std::vector<Zone> zones;
  std::vector<platform::GameObject*> enemies;
  std::vector<platform::GameObject*> hostages;
  std::vector<platform::GameObject*> props;
  collect(*root, zones, enemies, hostages, props);
  // The start object is optional, unlike the root and the spline.
  if (start != nullptr) collect(*start, zones, enemies, hostages, props);

  // What the camera must take in: the path and everything on the level.
  Vec3 low(1e30f);
  // The bounds begin inside out, so the first point covered sets both corners.
  Vec3 high(-1e30f);
  auto cover = [&](Vec3 p) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  };
  for (float d = 0.0f; d <= spline->length(); d += 1.0f) cover(spline->pointAtDistance(d));
  // Whole steps can miss the end: a path 10.4 long is sampled at 0 to 10, and this adds 10.4.
  cover(spline->pointAtDistance(spline->length()));
  for (const Zone& z : zones) cover(z.position);
  for (auto* o : enemies) cover(o->transform().position());
  for (auto* o : hostages) cover(o->transform().position());
  for (auto* o : props) cover(o->transform().position());

  // The smaller scale wins so that both directions fit. For 400 by 1200 pixels and a level 24 by
  // 184 units, the candidates are 400 / 40 = 10 and 1200 / 200 = 6, and 6 is used. The margins
  // also keep the divisors above zero when everything lies on one point.
  const float perUnit =
      std::min(static_cast<float>(width) / ((high.x - low.x) + 2.0f * kMarginUnits),
               static_cast<float>(height) / ((high.z - low.z) + 2.0f * kMarginUnits));
  const Vec3 centre((low.x + high.x) * 0.5f, 0.0f, (low.z + high.z) * 0.5f);
  out.centre = centre;
  out.pixelsPerUnit = perUnit;
  out.level = level;
  out.levelCount = count;

  // Pixels from the top left of the picture for a point on the ground.
  auto pixel = [&](Vec3 p) {
    // World z grows up the picture while pixel y grows down, hence the minus. At 6 pixels a unit
    // in a picture 400 wide, a point 10 units right of the centre lands at x = 260.
    return platform::Vec2(static_cast<float>(width) * 0.5f + (p.x - centre.x) * perUnit,
                          static_cast<float>(height) * 0.5f - (p.z - centre.z) * perUnit);
  };

  // Parsed a second time as plain JSON, because this copy is edited while the description above
  // only fed the world.
  out.scene = Json::parse(text.str());
  Json& scene = out.scene;
  // The map shows the level, not the views over it. The ground is drawn plain in a key colour
  // and then made one flat colour: its pattern, or the light on it seen from each tile's own
  // camera, would make the picture many times larger and show the tiles' seams.
  for (Json& o : scene["objects"]) {
    if (o.value("tag", std::string()) == "Ground" && o.contains("look")) {
      o["tag"] = "MapGround";
      // Magenta is the key colour that drawLevelMap later recognises by its red and blue standing
      // well above its green; the two have to change together.
      o["look"]["color"] = {1.0, 0.0, 1.0};
    }
    for (const Json& c : o.value("components", Json::array())) {
      if (c.value("type", std::string()) == "Uimanager") o["active"] = false;
    }
  }
  auto label = [&](const std::string& words, platform::Vec2 at, bool leftOf) {
    // The text is centred on its point: its width is estimated to keep it beside the point.
    const float w = 0.56f * kLabelPixels * static_cast<float>(words.size());
    float x = leftOf ? at.x - 12.0f - w * 0.5f : at.x + 12.0f + w * 0.5f;
    // Near a border the label slides inwards to stay 4 pixels inside, even if it then covers its
    // point.
    x = std::clamp(x, w * 0.5f + 4.0f, static_cast<float>(width) - w * 0.5f - 4.0f);
    const float y = std::clamp(at.y, kLabelPixels, static_cast<float>(height) - kLabelPixels);
    out.labels.push_back({words, platform::Vec2(x, y), kLabelPixels});
  };

  int stopNumber = 0;
  for (const Zone& z : zones) {
    const std::string& id = z.event->gameObject().id();
    Json* o = findById(scene["objects"], id);
    // Leaving here also skips the stop number, so the numbers on the map have no holes.
    if (o == nullptr) continue;
    float zoneWidth = 5.0f;
    if (auto* c = z.event->gameObject().getComponent<platform::Collider>()) zoneWidth = c->size.x;
    std::array<float, 3> colour{0.6f, 0.6f, 0.6f};
    const platform::Vec2 at = pixel(z.position);
    switch (z.event->Action) {
      case game::Gameevent::SomeEnum::Injump:
        colour = {0.2f, 0.45f, 1.0f};
        label("jump", at, true);
        break;
      case game::Gameevent::SomeEnum::Outjump:
        colour = {0.55f, 0.8f, 1.0f};
        break;
      case game::Gameevent::SomeEnum::stop: {
        colour = {0.95f, 0.2f, 0.15f};
        // Stops are numbered in the order collect met them in the object tree; the distance along
        // the path plays no part.
        ++stopNumber;
        // The stop's own enemies, their speeds, and what stands among them.
        float slowest = 1e9f;
        float fastest = 0.0f;
        Vec3 cluster(0.0f);
        for (const auto& ref : z.event->Allenemy) {
          if (auto* e = ref.get()) {
            const float speed = e->getComponent<game::Enemy>()->Enemyspeed;
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
            cluster += e->transform().position();
          }
        }
        const std::size_t n = z.event->Allenemy.size();
        std::string words =
            "stop " + std::to_string(stopNumber) + ": " + plural(n, "enemy", "enemies");
        if (n > 0) {
          cluster /= static_cast<float>(n);
          words += ", speed " + speedText(slowest);
          // A range is printed only when the speeds differ by more than half of the last printed
          // digit: 2.0 and 2.04 show as 2.0 alone.
          if (fastest > slowest + 0.05f) words += "-" + speedText(fastest);
        }
        // The label goes beside the enemies' mean position, or beside the zone itself when the
        // stop has none.
        const platform::Vec2 c = n > 0 ? pixel(cluster) : at;
        // In the right half the text goes to the left of its point, so it runs towards the middle
        // of the picture.
        label(words, c, c.x > static_cast<float>(width) * 0.5f);
        break;
      }
      case game::Gameevent::SomeEnum::Run:
        colour = {0.2f, 0.8f, 0.3f};
        label("start", at, true);
        break;
      case game::Gameevent::SomeEnum::Finish:
        colour = {1.0f, 0.85f, 0.2f};
        label("finish", at, true);
        break;
    }
    (*o)["look"] = {{"shape", "box"},
                    {"color", colour},
                    {"size", {zoneWidth, 0.1, 1.2}},
                    {"center", {0, 0.05, 0}}};
  }
  // The discs are children of what they mark, so they need no position of their own, and the
  // prefix keeps their ids apart from the objects' ids.
  for (auto* e : enemies)
    addChild(scene, e->id(), disc("map_" + e->id(), 1.1f, {0.9f, 0.1f, 0.1f}));
  for (auto* h : hostages)
    addChild(scene, h->id(), disc("map_" + h->id(), 1.0f, {0.15f, 0.4f, 1.0f}));
  for (auto* p : props)
    addChild(scene, p->id(), disc("map_" + p->id(), 0.9f, {0.55f, 0.35f, 0.15f}));

  out.labels.push_back({"Level " + std::to_string(level),
                        platform::Vec2(static_cast<float>(width) * 0.5f, kLabelPixels * 1.5f),
                        kLabelPixels * 1.5f});
  // The words name the three disc colours used above and must follow them if they change.
  out.labels.push_back(
      {"red: enemy   blue: hostage   brown: prop",
       platform::Vec2(static_cast<float>(width) * 0.5f, static_cast<float>(height) - kLabelPixels),
       kLabelPixels});
  return true;
}

namespace {

// A texel of the font's distance field, bilinear, 0 to 1 (0.5 on the glyph's edge).
float fieldAt(const FontAtlas& font, float s, float t) {
  // Texel centres lie at half texels, so 0.5 comes off: at s = 0.5 in an atlas 1024 wide, x is
  // 511.5, halfway between texels 511 and 512.
  const float x = s * static_cast<float>(font.width()) - 0.5f;
  const float y = t * static_cast<float>(font.height()) - 0.5f;
  const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, font.width() - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, font.height() - 1);
  const int x1 = std::min(x0 + 1, font.width() - 1);
  const int y1 = std::min(y0 + 1, font.height() - 1);
  // Clamped because x is negative in the outer half of the first texel, where the blend must not
  // extrapolate.
  const float fx = std::clamp(x - static_cast<float>(x0), 0.0f, 1.0f);
  const float fy = std::clamp(y - static_cast<float>(y0), 0.0f, 1.0f);
  auto at = [&](int u, int v) {
    return static_cast<float>(font.pixels()[static_cast<std::size_t>(v * font.width() + u)]) /
           255.0f;
  };
  return glm::mix(glm::mix(at(x0, y0), at(x1, y0), fx), glm::mix(at(x0, y1), at(x1, y1), fx), fy);
}

// White text with a dark outline, blended into the picture.
void drawLabel(const FontAtlas& font, const MapLabel& label, int width, int height,
               std::vector<std::uint8_t>& rgb) {
  const float x = label.centre.x - font.advanceWidth(label.text, label.size) * 0.5f;
  // Half the capital height below the centre, so capitals are centred vertically on the label's
  // point.
  const float baseline = label.centre.y + font.capHeight(label.size) * 0.5f;
  // One screen pixel in distance-field units, and the outline's reach (1.5 pixels).
  const float pixel = 1.0f / (FontAtlas::screenPerTexel(label.size) * 255.0f /
                              (128.0f / static_cast<float>(FontAtlas::kSpread)));
  // At size 13 a pixel covers 32 / 13 = 2.46 texels, or about 0.31 of the field's range, which
  // puts the edge near 0.04. The 1.5 pixels are 3.7 texels, just under the 4 that the field
  // reaches; a smaller size would ask for more than it holds.
  const float outlineEdge = 0.5f - 1.5f * pixel;
  font.layout(label.text, label.size, x, baseline, [&](const GlyphQuad& q) {
    // Rounded outwards so that pixels the quad only partly covers are visited too.
    for (int py = static_cast<int>(std::floor(q.y0)); py < static_cast<int>(std::ceil(q.y1));
         ++py) {
      for (int px = static_cast<int>(std::floor(q.x0)); px < static_cast<int>(std::ceil(q.x1));
           ++px) {
        // Glyphs may hang over the picture's border, and this keeps the index into rgb in range.
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        // Sampled at the pixel's centre, hence the half.
        const float s =
            q.s0 + (static_cast<float>(px) + 0.5f - q.x0) / (q.x1 - q.x0) * (q.s1 - q.s0);
        const float t =
            q.t0 + (static_cast<float>(py) + 0.5f - q.y0) / (q.y1 - q.y0) * (q.t1 - q.t0);
        const float d = fieldAt(font, s, t);
        const float fill = glm::smoothstep(0.5f - pixel * 0.5f, 0.5f + pixel * 0.5f, d);
        const float outline =
            0.85f * glm::smoothstep(outlineEdge - pixel * 0.5f, outlineEdge + pixel * 0.5f, d);
        std::uint8_t* c = &rgb[(static_cast<std::size_t>(py) * width + px) * 3];
        for (int k = 0; k < 3; ++k) {
          // The darkening comes first and the white goes over it. A byte of 200 under full outline
          // alone drops to 30, and under full fill it ends at 255 whatever was there.
          const float under = static_cast<float>(c[k]) * (1.0f - outline);
          c[k] = static_cast<std::uint8_t>(std::lround(glm::mix(under, 255.0f, fill)));
        }
      }
    }
  });
}

}  // namespace

bool drawLevelMap(const LevelMapScene& map, const std::string& assetsDir, int width, int height,
                  std::vector<std::uint8_t>& rgb, std::string* error) {
  std::shared_ptr<const platform::SceneDescription> description;
  try {
    // The edited JSON goes through the same parser as a scene file, so a marker it rejects is
    // reported here.
    description = platform::parseScene(map.scene.dump(), "level map");
  } catch (const platform::SceneError& e) {
    *error = e.problems().empty() ? std::string(e.what()) : e.problems().front();
    return false;
  }
  // Square tiles small enough that the camera above each one is close to all of it (well inside
  // the fog's start) and sees it nearly straight down, so that the tiles' shading matches: 20
  // units a side, seen from 27.5 units up through a 40 degree view.
  constexpr float kTileUnits = 20.0f;
  constexpr float kTileFov = 40.0f;
  // Rounded to whole pixels, and never below 8 so that a tiny scale still gives a usable tile.
  const int tile = std::max(8, static_cast<int>(std::lround(kTileUnits * map.pixelsPerUnit)));
  // Recomputed from the rounded size so that neighbouring tiles meet exactly: at 6.43 pixels a
  // unit, 128.6 becomes 129 pixels, which is 20.06 units.
  const float tileUnits = static_cast<float>(tile) / map.pixelsPerUnit;
  // The height at which the edges of the view meet the tile's edges on the ground.
  const float lift = tileUnits * 0.5f / std::tan(glm::radians(kTileFov) * 0.5f);

  auto world = worldAt(description, map.level, tile, tile);
  world->step();
  platform::Camera* camera = platform::Camera::mainCamera(*world);
  if (camera == nullptr) {
    *error = "the scene has no main camera to draw through";
    return false;
  }
  camera->fieldOfView = kTileFov;
  // Reaches 20 units below the ground plane at y = 0.
  camera->farClip = lift + 20.0f;
  // Straight down with +z towards the top of the picture, matching the way prepareLevelMap places
  // the labels.
  camera->transform().setRotation(
      platform::lookRotation(Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)));

  Renderer renderer;
  if (!renderer.init(assetsDir, error)) return false;
  OffscreenTarget target;
  if (!target.create(tile, tile, error)) return false;
  rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  const float tileSide = static_cast<float>(tile);
  const float halfWidth = static_cast<float>(width) * 0.5f;
  const float halfHeight = static_cast<float>(height) * 0.5f;
  for (int top = 0; top < height; top += tile) {
    for (int left = 0; left < width; left += tile) {
      // The ground point under the tile's centre.
      const float cx = map.centre.x +
                       (static_cast<float>(left) + tileSide * 0.5f - halfWidth) / map.pixelsPerUnit;
      const float cz = map.centre.z -
                       (static_cast<float>(top) + tileSide * 0.5f - halfHeight) / map.pixelsPerUnit;
      camera->transform().setPosition(Vec3(cx, lift, cz));
      target.bind();
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      renderer.draw(*world, tile, tile);
      const std::vector<std::uint8_t> part = target.readRgb();
      // Tiles in the last row and column can hang over the border, and the excess is dropped: at
      // left = 384 in a width of 400, only 16 pixels of each row are copied.
      for (int y = 0; y < tile && top + y < height; ++y) {
        const int w = std::min(tile, width - left);
        std::copy_n(&part[static_cast<std::size_t>(y) * tile * 3], static_cast<std::size_t>(w) * 3,
                    &rgb[(static_cast<std::size_t>(top + y) * width + left) * 3]);
      }
    }
  }
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = rgb[i];
    const int g = rgb[i + 1];
    const int b = rgb[i + 2];
    // Compares ratios, so the ground is found at different brightnesses: red and blue must each
    // exceed 1.6 times green and lie within 48 of each other. (200, 100, 190) passes; black does
    // not, as 0 is not above 0.
    if (r * 5 > g * 8 && b * 5 > g * 8 && std::abs(r - b) < 48) {
      std::copy(kMapGroundColour.begin(), kMapGroundColour.end(), &rgb[i]);
    } else {
      // Fewer shades (the road's grain) compress several times better; a map needs no more.
      for (std::size_t k = i; k < i + 3; ++k) {
        // The integer division picks the step and half a step is added to land in its middle: 100
        // gives 4 * 24 + 12 = 108.
        rgb[k] = static_cast<std::uint8_t>(
            std::min(255, rgb[k] / kShadeStep * kShadeStep + kShadeStep / 2));
      }
    }
  }
  FontAtlas font;
  if (!font.load(findUiFont(assetsDir, error), error)) return false;
  // Drawn after the colours are reduced, so the labels keep their smooth edges and pure white.
  for (const MapLabel& label : map.labels) drawLabel(font, label, width, height, rgb);
  return true;
}

}  // namespace render
