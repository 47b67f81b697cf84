// Writes a picture to a PNG file (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// `rgb` holds width x height pixels of three bytes, rows from the top. False with the reason when
// the file cannot be written.
[[nodiscard]] bool writePng(const std::string& path, int width, int height,
                            const std::vector<std::uint8_t>& rgb, std::string* error);

}  // namespace desktop
