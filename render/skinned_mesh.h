// SkinnedMesh: a model's triangles copied to GL buffers, with two vertex arrays over them: one
// for the skinning program (position, normal, colour, joints, weights) and one for the instanced
// lit program (position, normal, colour; the pass points the instance attributes at the draw),
// so a static model such as the insect is drawn many times in one call.
#pragma once

#include "platform/model_file.h"
#include "render/gl.h"

namespace render {

// Vertex attribute locations of model meshes. The lit program's instance attributes take 3..13,
// so the colour sits above them; the skinning program has no instances and reuses 3 and 4.
inline constexpr GLuint kModelColorAttribute = 14;
inline constexpr GLuint kModelJointsAttribute = 3;
inline constexpr GLuint kModelWeightsAttribute = 4;

class SkinnedMesh {
 public:
  SkinnedMesh() = default;
  ~SkinnedMesh();
  SkinnedMesh(SkinnedMesh&& other) noexcept;
  SkinnedMesh& operator=(SkinnedMesh&& other) noexcept;
  SkinnedMesh(const SkinnedMesh&) = delete;
  SkinnedMesh& operator=(const SkinnedMesh&) = delete;

  void upload(const platform::ModelData& model);
  [[nodiscard]] GLuint skinnedVertexArray() const noexcept { return skinnedVao_; }
  [[nodiscard]] GLuint instancedVertexArray() const noexcept { return instancedVao_; }
  [[nodiscard]] GLsizei indexCount() const noexcept { return indexCount_; }

 private:
  void release() noexcept;
  GLuint skinnedVao_ = 0;
  GLuint instancedVao_ = 0;
  GLuint vertices_ = 0;
  GLuint indices_ = 0;
  GLsizei indexCount_ = 0;
};

}  // namespace render
