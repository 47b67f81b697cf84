// Registration of the game's component types with the scene loader.
#pragma once

namespace game {

// Registers every game component type (idempotent). Call before loading a scene.
void registerGameTypes();

}  // namespace game
