#include "render/surface_textures.h"

#include <cstdio>
#include <string>

#include <stb/stb_image.h>

#include "platform/read_file.h"

namespace render {

namespace {
GLuint repeatingTexture(const std::string& path) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // Read through platform::readWholeFile, which the web page serves from its asset pack.
  std::string bytes;
  const bool read = platform::readWholeFile(path, bytes) == platform::ReadFile::Done;
  unsigned char* pixels =
      read ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                   static_cast<int>(bytes.size()), &width, &height, &channels, 4)
           : nullptr;
  const unsigned char grey[4] = {128, 128, 128, 255};
  if (pixels == nullptr) {
    std::fprintf(stderr, "renderer: cannot read the surface texture %s: %s; drawn plain\n",
                 path.c_str(), read ? stbi_failure_reason() : "cannot be read");
    width = height = 1;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels != nullptr ? pixels : grey);
  if (pixels != nullptr) stbi_image_free(pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}
}  // namespace

SurfaceTextures::~SurfaceTextures() {
  if (ground_ != 0) glDeleteTextures(1, &ground_);
  if (road_ != 0) glDeleteTextures(1, &road_);
}

void SurfaceTextures::load(const std::string& assetsDir) {
  const std::string dir = assetsDir.empty() ? "" : assetsDir + "/";
  ground_ = repeatingTexture(dir + "textures/grass.png");
  road_ = repeatingTexture(dir + "textures/road.png");
}

void SurfaceTextures::bind(GLenum groundUnit, GLenum roadUnit) const {
  glActiveTexture(groundUnit);
  glBindTexture(GL_TEXTURE_2D, ground_);
  glActiveTexture(roadUnit);
  glBindTexture(GL_TEXTURE_2D, road_);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace render
