#include "render/texture_cache.h"

#include <cstdio>
#include <string>

#include <stb/stb_image.h>

#include "platform/read_file.h"

namespace render {

TextureCache::~TextureCache() {
  for (auto& [file, texture] : textures_) {
    if (texture != clear_) glDeleteTextures(1, &texture);
  }
  if (clear_ != 0) glDeleteTextures(1, &clear_);
}

GLuint TextureCache::get(const std::string& file) {
  auto it = textures_.find(file);
  if (it != textures_.end()) return it->second;
  const GLuint texture = load(file);
  textures_.emplace(file, texture);
  return texture;
}

GLuint TextureCache::clearTexture() {
  if (clear_ == 0) {
    const unsigned char pixel[4] = {0, 0, 0, 0};
    glGenTextures(1, &clear_);
    glBindTexture(GL_TEXTURE_2D, clear_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return clear_;
}

GLuint TextureCache::load(const std::string& file) {
  const std::string path = assetsDir_.empty() ? file : assetsDir_ + "/" + file;
  int width = 0;
  int height = 0;
  int channels = 0;
  // Read through platform::readWholeFile, which the web page serves from its asset pack.
  std::string bytes;
  const platform::ReadFile read = platform::readWholeFile(path, bytes);
  unsigned char* pixels =
      read != platform::ReadFile::Done
          ? nullptr
          : stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                  static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    const char* why = read == platform::ReadFile::CannotOpen   ? "cannot be opened"
                      : read == platform::ReadFile::CannotRead ? "cannot be read"
                                                               : stbi_failure_reason();
    std::fprintf(stderr, "renderer: cannot read the picture %s: %s; it is drawn as nothing\n",
                 path.c_str(), why);
    return clearTexture();
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  stbi_image_free(pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace render
