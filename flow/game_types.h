// Registration of the game's component types with the scene loader, one function per subsystem.
#pragma once

namespace game {

// Registers every game component type (idempotent). Call before loading a scene.
void registerGameTypes();

void registerFlowTypes();
void registerRunnerTypes();
void registerShootingTypes();
void registerEnemiesTypes();

}  // namespace game
