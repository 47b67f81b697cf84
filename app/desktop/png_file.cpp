/*
 * Builds a private copy of stb_image_write and wraps its PNG writer in a size check.
 */
#include "app/desktop/png_file.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace desktop {

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error) {
  // The writer gets a bare pointer and cannot know the vector's length, so the sizes must match
  // first: 540x960 needs exactly 1555200 bytes. The last argument below is the row length in
  // bytes.
  const bool sized =
      width > 0 && height > 0 &&
      rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  if (sized && stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0) {
    return true;
  }
  if (error != nullptr) *error = "the picture cannot be written to " + path;
  return false;
}

}  // namespace desktop
