// ShaderProgram: a linked GLSL ES 3.00 vertex and fragment shader pair, with the compiler's own
// words when either fails, and uniform locations looked up by name once.
#pragma once

#include <string>

#include "render/gl.h"

namespace render {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // `name` names the program in error messages. Needs a current GL context.
  [[nodiscard]] bool build(const char* name, const char* vertexSource, const char* fragmentSource,
                           std::string* error);
  [[nodiscard]] GLuint id() const noexcept { return program_; }
  // -1 when the program has no such (active) uniform; GL ignores writes to -1.
  [[nodiscard]] GLint uniform(const char* name) const;

 private:
  GLuint program_ = 0;
};

}  // namespace render
