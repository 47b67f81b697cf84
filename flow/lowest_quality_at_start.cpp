// Lowest_Quality_At_Start: steps the quality down one level at a time, each switch applied in
// full, and ends on the lowest level with the two most detailed levels of detail unused.
#include "flow/lowest_quality_at_start.h"

#include "platform/world.h"

namespace game {

void Lowest_Quality_At_Start::onEnable() {
  platform::Quality& quality = world().quality();
  quality.setLevel(2, true);
  quality.setMaximumLod(0);
  quality.setLevel(1, true);
  quality.setMaximumLod(1);
  quality.setLevel(0, true);
  quality.setMaximumLod(2);
}

}  // namespace game
