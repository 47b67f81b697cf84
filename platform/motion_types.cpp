#include "platform/platform_types.h"
#include "platform/type_registry.h"

namespace platform {

void registerMotionTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace platform
