// Counts the draw calls and triangles a program sends to GL, for the render benchmark's figures:
// the GL draw entry points are defined here, in the executable, so that the renderer's calls
// reach them first; each counts, then hands the call on to the driver's own function.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "render/gl.h"

namespace gl_draw_counter {

inline std::uint64_t drawCalls = 0;
inline std::uint64_t triangles = 0;

template <class Fn>
Fn driver(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

inline void count(GLenum mode, GLsizei vertices, GLsizei instances) {
  ++drawCalls;
  if (mode == GL_TRIANGLES) {
    triangles += static_cast<std::uint64_t>(vertices / 3) * static_cast<std::uint64_t>(instances);
  }
}

}  // namespace gl_draw_counter

extern "C" {
GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static auto real = gl_draw_counter::driver<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  gl_draw_counter::count(mode, count, 1);
  real(mode, first, count);
}
GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                           const void* indices) {
  static auto real =
      gl_draw_counter::driver<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  gl_draw_counter::count(mode, count, 1);
  real(mode, count, type, indices);
}
GL_APICALL void GL_APIENTRY glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count,
                                                  GLsizei instances) {
  static auto real =
      gl_draw_counter::driver<void (*)(GLenum, GLint, GLsizei, GLsizei)>("glDrawArraysInstanced");
  gl_draw_counter::count(mode, count, instances);
  real(mode, first, count, instances);
}
GL_APICALL void GL_APIENTRY glDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type,
                                                    const void* indices, GLsizei instances) {
  static auto real =
      gl_draw_counter::driver<void (*)(GLenum, GLsizei, GLenum, const void*, GLsizei)>(
          "glDrawElementsInstanced");
  gl_draw_counter::count(mode, count, instances);
  real(mode, count, type, indices, instances);
}
}
