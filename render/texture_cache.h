// TextureCache: PNG pictures from the assets folder as GL textures, loaded on first use and kept.
// A picture that cannot be read is reported once and drawn as nothing (a clear texture).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/gl.h"

namespace render {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
  // The texture of a file relative to the assets folder. Needs a current GL context.
  GLuint get(const std::string& file);

 private:
  GLuint load(const std::string& file);
  GLuint clearTexture();
  std::string assetsDir_;
  std::unordered_map<std::string, GLuint> textures_;
  GLuint clear_ = 0;
};

}  // namespace render
