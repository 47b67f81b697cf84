#include "platform/platform_types.h"
#include "platform/type_registry.h"

namespace platform {

void registerPhysicsTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace platform
