// The scene's light and air: the sky colour the frame is cleared to, the sun, the ambient light
// and the distance fog that fades far things into the sky. One place, so that the clear, the
// shaders' uniforms and the fog agree.
#pragma once

#include "platform/math.h"

namespace render::style {

// At the horizon (where the fog fades to) and straight up.
inline constexpr glm::vec3 kSkyColor{0.7f, 0.84f, 0.95f};
inline constexpr glm::vec3 kZenithColor{0.3f, 0.56f, 0.9f};
// Far hills on the horizon, a hazy blue green.
inline constexpr glm::vec3 kHillsColor{0.45f, 0.62f, 0.62f};
// Towards the sun: high, from behind the runner's left shoulder, so that what faces the runner
// is lit.
inline constexpr glm::vec3 kTowardsSun{-0.35f, 0.85f, -0.4f};
inline constexpr glm::vec3 kSunColor{0.66f, 0.62f, 0.55f};
inline constexpr glm::vec3 kSkyAmbient{0.42f, 0.47f, 0.56f};
inline constexpr glm::vec3 kGroundAmbient{0.3f, 0.28f, 0.25f};
inline constexpr float kFogStart = 45.0f;
inline constexpr float kFogEnd = 150.0f;

}  // namespace render::style
