/*
 * Empties the frame's lists while leaving one batch per mesh slot in place, and sums the batch
 * sizes into an instance count.
 */
#include "render/draw_list.h"

namespace render {

void DrawList::clear() noexcept {
  hasCamera = false;
  for (auto& batch : batches) batch.clear();
  ribbons.clear();
  scenery.clear();
  sprites.clear();
  particles.clear();
  shadows.clear();
  models.clear();
  joints.clear();
}

std::size_t DrawList::meshInstanceCount() const noexcept {
  std::size_t n = 0;
  for (const auto& batch : batches) n += batch.size();
  return n;
}

}  // namespace render
