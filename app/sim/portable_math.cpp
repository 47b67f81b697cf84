#include "app/sim/portable_math.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kHalfPi = 1.57079632679489661923;
}  // namespace

float portableLog(float x) {
  // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); frexp and ldexp are exact.
  int e = 0;
  double m = std::frexp(static_cast<double>(x), &e);
  if (m < kSqrtHalf) {
    m *= 2.0;
    --e;
  }
  // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), |s| <= 0.172: 12 terms are far past a double.
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double sum = 0.0;
  for (int k = 23; k >= 1; k -= 2) sum = sum * s2 + 1.0 / static_cast<double>(k);
  return static_cast<float>(static_cast<double>(e) * kLn2 + 2.0 * s * sum);
}

float portableCos(float x) {
  // In turns, then down to a quarter turn by the cosine's symmetries (exact in double).
  double t = static_cast<double>(x) / (4.0 * kHalfPi);
  t -= std::floor(t);        // [0, 1)
  if (t > 0.5) t = 1.0 - t;  // cos(2 pi t) = cos(2 pi (1 - t)); now [0, 0.5]
  double sign = 1.0;
  if (t > 0.25) {  // cos(2 pi t) = -cos(2 pi (0.5 - t)); now [0, 0.25]
    t = 0.5 - t;
    sign = -1.0;
  }
  const double a = t * 4.0 * kHalfPi;  // [0, pi/2]
  const double a2 = a * a;
  // Taylor series to a^28: the next term is below 1e-24 on [0, pi/2].
  double sum = 1.0;
  for (int k = 28; k >= 2; k -= 2) {
    sum = 1.0 - sum * a2 / static_cast<double>(k * (k - 1));
  }
  return static_cast<float>(sign * sum);
}

}  // namespace sim
