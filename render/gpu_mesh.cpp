/*
 * Owns one vertex array and its two buffers, and needs the GL context that made them to be current
 * for upload and for any deletion. upload creates the names once and refills them afterwards.
 * Moves swap the names for 0, so a single object is left to delete them.
 */
#include "render/gpu_mesh.h"

#include <cstddef>
#include <utility>

namespace render {

namespace {
// With a buffer bound, GL reads this pointer argument as a byte offset.
const void* offsetOf(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}
}  // namespace

GpuMesh::~GpuMesh() {
  release();
}

GpuMesh::GpuMesh(GpuMesh&& other) noexcept
    : vao_(std::exchange(other.vao_, 0)),
      vertices_(std::exchange(other.vertices_, 0)),
      indices_(std::exchange(other.indices_, 0)),
      indexCount_(std::exchange(other.indexCount_, 0)) {}

GpuMesh& GpuMesh::operator=(GpuMesh&& other) noexcept {
  if (this != &other) {
    // The old names are deleted before being overwritten, or they would leak.
    release();
    vao_ = std::exchange(other.vao_, 0);
    vertices_ = std::exchange(other.vertices_, 0);
    indices_ = std::exchange(other.indices_, 0);
    indexCount_ = std::exchange(other.indexCount_, 0);
  }
  return *this;
}

void GpuMesh::release() noexcept {
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (vertices_ != 0) glDeleteBuffers(1, &vertices_);
  if (indices_ != 0) glDeleteBuffers(1, &indices_);
  vao_ = vertices_ = indices_ = 0;
  indexCount_ = 0;
}

void GpuMesh::upload(const MeshData& mesh) {
  if (vao_ == 0) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertices_);
    glGenBuffers(1, &indices_);
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be bound first.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(kPositionAttribute);
  // Each pointer call captures the buffer now bound to GL_ARRAY_BUFFER.
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(Vertex, position)));
  glEnableVertexAttribArray(kNormalAttribute);
  glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(kUvAttribute);
  glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                        offsetOf(offsetof(Vertex, uv)));
  // Unbound so that later index buffer bindings do not alter this mesh.
  glBindVertexArray(0);
  indexCount_ = static_cast<GLsizei>(mesh.indices.size());
}

}  // namespace render
