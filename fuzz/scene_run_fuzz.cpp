// Fuzzes a whole game: any scene the loader accepts is played for two simulated seconds with a
// finger lift every tenth frame (places drawn from the input's bytes), its trace written out.
// Nothing it does may crash, hang or touch freed memory.
#include <memory>
#include <string>

#include "app/sim/trace_writer.h"
#include "flow/game_types.h"
#include "fuzz/fuzz_input.h"
#include "platform/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (game::registerGameTypes(), true);
  (void)registered;
  const std::string_view text = fuzz::text(data, size);
  std::shared_ptr<const platform::SceneDescription> scene;
  try {
    scene = platform::parseScene(text, "fuzz.json");
  } catch (const platform::SceneError&) {
    return 0;
  }
  std::string error;
  std::unique_ptr<sim::TraceWriter> trace = sim::TraceWriter::open("/dev/null", error);
  std::uint64_t seed = fuzz::seedOf(text);
  platform::WorldOptions options;
  options.seed = seed;
  options.warn = [](const std::string&) {};
  platform::World world(options);
  world.recorder().setKeeping(false);
  if (trace) trace->attach(world.recorder());
  world.load(scene);
  for (int frame = 1; frame <= 120; ++frame) {
    if (frame % 10 == 0) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const auto x = static_cast<float>((seed >> 33) % 1080);
      const auto y = static_cast<float>((seed >> 13) % 1920);
      world.input().pushRelease({x, y});
    }
    world.step();
  }
  if (trace) (void)trace->finish(error);
  return 0;
}
