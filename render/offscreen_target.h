// OffscreenTarget: a framebuffer of its own for rendering pictures with no window on screen
// (screenshots, benchmarks): colour and depth, multisampled where the driver allows, resolved
// when the pixels are read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/gl.h"

namespace render {

class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  ~OffscreenTarget();

  // Needs a current GL context. False with the reason when the size is beyond the driver's limit
  // or the framebuffer is incomplete.
  [[nodiscard]] bool create(int width, int height, std::string* error);
  // Makes it the framebuffer that drawing goes to.
  void bind() const;
  // The picture as RGB bytes, rows from the top.
  [[nodiscard]] std::vector<std::uint8_t> readRgb();

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  GLuint drawFramebuffer_ = 0;  // where drawing goes (multisampled if it can be)
  GLuint resolveFramebuffer_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;
  GLuint resolveColour_ = 0;
};

}  // namespace render
