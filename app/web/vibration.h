// Haptics in the browser: a short vibration pulse for each haptic kind through
// navigator.vibrate, and nothing at all where the browser has no vibration.
#pragma once

#include "platform/services.h"

namespace web {

// Pulse lengths in milliseconds: a throw is a light tick, an eaten zone a firmer knock.
inline constexpr int kRigidImpactMs = 12;
inline constexpr int kHeavyImpactMs = 30;

[[nodiscard]] int pulseMilliseconds(platform::HapticKind kind) noexcept;
void vibrate(platform::HapticKind kind);

}  // namespace web
