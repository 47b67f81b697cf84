// The level map command: insect-desktop --map LEVEL FILE.png [--scene FILE] draws one level from
// above (render/level_map.h) into a PNG, off screen. The picture appears whole or not at all.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace desktop {

// The map's size in pixels: narrow and tall, as the levels run up the picture.
inline constexpr int kMapWidth = 480;
inline constexpr int kMapHeight = 1200;

// `args` excludes the program name and starts with "--map". Exit code 0 when written; 2 for a bad
// command line, a scene that cannot be read, a level it does not have, or a file that cannot be
// written; 1 when no GL context can be had.
[[nodiscard]] int runMap(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

}  // namespace desktop
