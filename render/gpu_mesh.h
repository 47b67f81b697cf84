// GpuMesh: a MeshData copied to GL buffers, with a vertex array that reads its position, normal
// and texture coordinate at attribute locations 0, 1 and 2. Instanced attributes are pointed at
// by the pass that draws it, at the draw.
#pragma once

#include "render/gl.h"
#include "render/mesh_builder.h"

namespace render {

inline constexpr GLuint kPositionAttribute = 0;
inline constexpr GLuint kNormalAttribute = 1;
inline constexpr GLuint kUvAttribute = 2;

class GpuMesh {
 public:
  GpuMesh() = default;
  ~GpuMesh();
  GpuMesh(GpuMesh&& other) noexcept;
  GpuMesh& operator=(GpuMesh&& other) noexcept;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  void upload(const MeshData& mesh);
  [[nodiscard]] GLuint vertexArray() const noexcept { return vao_; }
  [[nodiscard]] GLsizei indexCount() const noexcept { return indexCount_; }

 private:
  void release() noexcept;
  GLuint vao_ = 0;
  GLuint vertices_ = 0;
  GLuint indices_ = 0;
  GLsizei indexCount_ = 0;
};

}  // namespace render
