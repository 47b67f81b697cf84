#include "platform/physics.h"

namespace platform {

void Physics::step() { (void)world_; }
void Physics::clear() {}

}  // namespace platform
