#include "app/web/vibration.h"

#include <emscripten/emscripten.h>

namespace {

// Browsers refuse (return false, or throw in a cross-origin frame) before the first tap; a
// missed pulse is nothing the player needs to hear about.
// JavaScript inside, which clang-format would break as C++.
// clang-format off
EM_JS(void, js_vibrate, (int milliseconds), {
  try {
    if (typeof navigator.vibrate === "function") navigator.vibrate(milliseconds);
  } catch (e) {
  }
});
// clang-format on

}  // namespace

namespace web {

int pulseMilliseconds(platform::HapticKind kind) noexcept {
  return kind == platform::HapticKind::HeavyImpact ? kHeavyImpactMs : kRigidImpactMs;
}

void vibrate(platform::HapticKind kind) {
  js_vibrate(pulseMilliseconds(kind));
}

}  // namespace web
