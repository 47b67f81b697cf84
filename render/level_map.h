// Level maps: one level of a scene seen from straight above, drawn by the game's own renderer,
// with its path zones coloured by action, discs under the enemies (red), hostages (blue) and
// props (brown), and labels: each stop with its enemies and their speeds, the jumps, the start
// (where the character spawns) and the finish.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace render {

// The map's ground: one flat colour, whatever the scene's ground looks like in the game.
inline constexpr std::array<std::uint8_t, 3> kMapGroundColour{118, 176, 92};

// A label of the map: text centred on a point of the picture, in pixels from the top left.
struct MapLabel {
  std::string text;
  platform::Vec2 centre{0.0f};
  float size = 15.0f;  // pixels, ascent to descent
};

struct LevelMapScene {
  nlohmann::json scene;  // the scene with the map's markers added and its user interface hidden
  int level = 1;         // as the player counts it
  int levelCount = 0;
  // Where the picture lies on the ground: the world point at its centre and its scale.
  platform::Vec3 centre{0.0f};
  float pixelsPerUnit = 1.0f;
  std::vector<MapLabel> labels;
};

// Reads the scene file and prepares the map of `level` (from 1) for a picture of this size in
// pixels. False with a one-line reason for a file that is not a scene or a level it does not have.
[[nodiscard]] bool prepareLevelMap(const std::string& scenePath, int level, int width, int height,
                                   LevelMapScene& out, std::string* error);

// Draws a prepared map into an off-screen picture (needs a current GLES 3 context) and returns
// its RGB bytes, rows from the top. The renderer fades far things into the sky, so the ground is
// drawn in square tiles, each from a camera close above it, and the labels are drawn on the
// joined picture. False with the reason when the renderer cannot start.
[[nodiscard]] bool drawLevelMap(const LevelMapScene& map, const std::string& assetsDir, int width,
                                int height, std::vector<std::uint8_t>& rgb, std::string* error);

}  // namespace render
