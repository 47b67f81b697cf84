// The bot's transcendental maths, from + - * / alone: every IEEE platform gives the same bits,
// whatever its libm does (glibc and emscripten's disagree in the last bit now and then, and one
// bit in an aim is enough for two builds to play different games).
#pragma once

namespace sim {

// Natural logarithm of x > 0 (within a float's rounding of std::log for normal floats).
[[nodiscard]] float portableLog(float x);

// Cosine of x radians (within a float's rounding of std::cos for |x| up to a few thousand).
[[nodiscard]] float portableCos(float x);

}  // namespace sim
