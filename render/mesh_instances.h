// The lit program's instanced attributes (one MeshInstance per instance, draw_list.h): marking a
// mesh's vertex array as reading them once per instance, and pointing them into a buffer.
#pragma once

#include <cstddef>

#include "render/gl.h"

namespace render {

// On the bound vertex array: every MeshInstance attribute advances once per instance.
void markMeshInstanced();
// On the bound vertex array: the MeshInstance attributes read `buffer` from instance `first`.
void pointMeshInstances(GLuint buffer, std::size_t first);

}  // namespace render
