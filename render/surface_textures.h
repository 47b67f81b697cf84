// SurfaceTextures: the ground's grass and the road's earth and kerbs (assets/textures/grass.png
// and road.png, made by tools/make_textures.py), as repeating, mipmapped textures the lit program
// multiplies into the ground and path patterns. A picture that cannot be read is reported once
// and replaced by flat mid grey, which leaves the looks' colours as they are.
#pragma once

#include <string>

#include "render/gl.h"

namespace render {

class SurfaceTextures {
 public:
  SurfaceTextures() = default;
  ~SurfaceTextures();
  SurfaceTextures(const SurfaceTextures&) = delete;
  SurfaceTextures& operator=(const SurfaceTextures&) = delete;

  // Needs a current GL context.
  void load(const std::string& assetsDir);
  // Binds the ground's texture to unit `groundUnit` and the road's to `roadUnit`.
  void bind(GLenum groundUnit, GLenum roadUnit) const;

 private:
  GLuint ground_ = 0;
  GLuint road_ = 0;
};

}  // namespace render
