// Bakes the user interface's font atlas (render/font_atlas.h) from DejaVu Sans Bold into the file
// the game reads, so that no start-up bakes it. The same font gives the same bytes every time;
// tests/render_font_bake_test.cpp checks that the committed atlas is what this writes.
//
//   build/release/bake-font assets/fonts/DejaVuSans-Bold.atlas [font.ttf]
#include <cstdio>
#include <string>

#include "render/font_atlas.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bake-font OUT.atlas [FONT.ttf]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::string error;
  const std::string font = argc == 3 ? std::string(argv[2]) : render::findUiFont("", &error);
  render::FontAtlas atlas;
  if (font.empty() || !atlas.load(font, &error)) {
    std::fprintf(stderr, "bake-font: %s\n", error.c_str());
    return 1;
  }
  const std::string bytes = atlas.serialize();
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "bake-font: %s cannot be written\n", out.c_str());
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "bake-font: %s cannot be written\n", out.c_str());
    return 1;
  }
  std::printf("bake-font: %s (%d x %d texels, %zu bytes) from %s\n", out.c_str(), atlas.width(),
              atlas.height(), bytes.size(), font.c_str());
  return 0;
}
