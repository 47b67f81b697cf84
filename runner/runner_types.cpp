#include "flow/game_types.h"

#include "platform/type_registry.h"

namespace game {

void registerRunnerTypes() {}

}  // namespace game
