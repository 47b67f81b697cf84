// Fuzzes the input-script reader: any bytes as a script give actions or numbered errors (at most
// the number shown plus one count line), never a crash.
#include "app/shared/input_script.h"
#include "flow/game_types.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (game::registerGameTypes(), true);
  (void)registered;
  const platform::Vec2 screen(1080.0f, 1920.0f);
  const shared::ParsedScript parsed =
      shared::parseInputScript(fuzz::text(data, size), "fuzz.txt", screen);
  if (parsed.errors.size() > shared::kMaxScriptErrorsShown + 1) __builtin_trap();
  double last = 0.0;
  for (const auto& a : parsed.script.actions) {
    // What the reader promises the player: times in order, taps on the screen.
    if (a.time < last) __builtin_trap();
    last = a.time;
    if (a.kind == shared::ScriptAction::Kind::Tap &&
        !(a.position.x >= 0.0f && a.position.x < screen.x && a.position.y >= 0.0f &&
          a.position.y < screen.y)) {
      __builtin_trap();
    }
  }
  return 0;
}
