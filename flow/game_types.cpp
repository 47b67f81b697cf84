#include "flow/game_types.h"

#include "platform/type_registry.h"

namespace game {

void registerGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registerPlatformTypes();
  registerFlowTypes();
  registerRunnerTypes();
  registerShootingTypes();
  registerEnemiesTypes();
}

}  // namespace game
