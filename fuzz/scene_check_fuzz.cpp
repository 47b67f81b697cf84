// Fuzzes the scene loader and the scene check: any bytes as a scene file must give either a
// scene with its warnings or a list of problems, never a crash, a hang or a memory fault.
#include "app/sim/scene_check.h"
#include "flow/game_types.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (game::registerGameTypes(), true);
  (void)registered;
  (void)sim::checkSceneText(fuzz::text(data, size), "fuzz.json");
  return 0;
}
