// The one place the renderer includes OpenGL ES 3.0 from, so that the desktop (Mesa's GLESv2)
// and the web build (emscripten's WebGL 2) see the same declarations.
#pragma once

#include <GLES3/gl3.h>
