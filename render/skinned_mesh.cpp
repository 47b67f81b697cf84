/*
 * Puts one model into a vertex buffer and an index buffer, and reads both through two vertex
 * arrays, so the skinned and the instanced draw share a single copy of the data. The upload
 * creates the four GL objects on first use and refills them later. Moves hand the ids over and
 * leave zeros behind, and release deletes whatever is not zero. Uploading and releasing live ids
 * need the GL context that owns them to be current.
 */
#include "render/skinned_mesh.h"

#include <cstddef>
#include <utility>

#include "render/gpu_mesh.h"

namespace render {

namespace {
// With a buffer bound to GL_ARRAY_BUFFER, glVertexAttribPointer reads its pointer argument as a
// byte offset into that buffer, hence the cast.
const void* offsetOf(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// Writes into whichever vertex array is bound and ties each attribute to the buffer then bound to
// GL_ARRAY_BUFFER, so both must be bound before the call.
void pointVertices(bool skinned) {
  const auto stride = static_cast<GLsizei>(sizeof(platform::ModelVertex));
  glEnableVertexAttribArray(kPositionAttribute);
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(platform::ModelVertex, position)));
  glEnableVertexAttribArray(kNormalAttribute);
  glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(platform::ModelVertex, normal)));
  glEnableVertexAttribArray(kModelColorAttribute);
  glVertexAttribPointer(kModelColorAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(platform::ModelVertex, color)));
  // Locations 3 and 4 stay disabled in the instanced array, because the lit program reads instance
  // attributes there.
  if (!skinned) return;
  glEnableVertexAttribArray(kModelJointsAttribute);
  glVertexAttribPointer(kModelJointsAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(platform::ModelVertex, joints)));
  glEnableVertexAttribArray(kModelWeightsAttribute);
  glVertexAttribPointer(kModelWeightsAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(platform::ModelVertex, weights)));
}
}  // namespace

SkinnedMesh::~SkinnedMesh() {
  release();
}

SkinnedMesh::SkinnedMesh(SkinnedMesh&& other) noexcept
    : skinnedVao_(std::exchange(other.skinnedVao_, 0)),
      instancedVao_(std::exchange(other.instancedVao_, 0)),
      vertices_(std::exchange(other.vertices_, 0)),
      indices_(std::exchange(other.indices_, 0)),
      indexCount_(std::exchange(other.indexCount_, 0)) {}

SkinnedMesh& SkinnedMesh::operator=(SkinnedMesh&& other) noexcept {
  // Without this test a self-move would delete the mesh's own GL objects before taking over their
  // ids.
  if (this != &other) {
    release();
    skinnedVao_ = std::exchange(other.skinnedVao_, 0);
    instancedVao_ = std::exchange(other.instancedVao_, 0);
    vertices_ = std::exchange(other.vertices_, 0);
    indices_ = std::exchange(other.indices_, 0);
    indexCount_ = std::exchange(other.indexCount_, 0);
  }
  return *this;
}

void SkinnedMesh::release() noexcept {
  if (skinnedVao_ != 0) glDeleteVertexArrays(1, &skinnedVao_);
  if (instancedVao_ != 0) glDeleteVertexArrays(1, &instancedVao_);
  if (vertices_ != 0) glDeleteBuffers(1, &vertices_);
  if (indices_ != 0) glDeleteBuffers(1, &indices_);
  // Zeroed ids let a later upload start afresh and make a second release do nothing.
  skinnedVao_ = instancedVao_ = vertices_ = indices_ = 0;
  indexCount_ = 0;
}

void SkinnedMesh::upload(const platform::ModelData& model) {
  // The four ids are made and cleared together, so one stands for all; a repeated upload keeps the
  // ids and replaces the buffers' contents.
  if (skinnedVao_ == 0) {
    glGenVertexArrays(1, &skinnedVao_);
    glGenVertexArrays(1, &instancedVao_);
    glGenBuffers(1, &vertices_);
    glGenBuffers(1, &indices_);
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(model.vertices.size() * sizeof(platform::ModelVertex)),
               model.vertices.data(), GL_STATIC_DRAW);
  for (const bool skinned : {true, false}) {
    glBindVertexArray(skinned ? skinnedVao_ : instancedVao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    // The index buffer binding belongs to the bound vertex array, so it is made once in each. The
    // data itself is sent only in the first pass, as both arrays refer to the same buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    if (skinned) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(model.indices.size() * sizeof(std::uint16_t)),
                   model.indices.data(), GL_STATIC_DRAW);
    }
    pointVertices(skinned);
  }
  // Unbinding keeps later index buffer bindings from changing this mesh's instanced array.
  glBindVertexArray(0);
  indexCount_ = static_cast<GLsizei>(model.indices.size());
}

}  // namespace render
