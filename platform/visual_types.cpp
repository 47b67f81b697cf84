#include "platform/platform_types.h"
#include "platform/type_registry.h"

namespace platform {

void registerVisualTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace platform
