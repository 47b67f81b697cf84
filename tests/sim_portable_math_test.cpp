// The bot's own logarithm and cosine: as close to the true values as a float can be, over the
// ranges it uses them on (so that replacing the platform's libm did not change how it aims).
#include <gtest/gtest.h>

#include <cmath>

#include "app/sim/portable_math.h"

namespace {

// Differences in units of the float's last place at the true value.
double ulps(float got, double truth) {
  const double spacing = std::nextafter(static_cast<float>(std::fabs(truth)), INFINITY) -
                         std::fabs(static_cast<float>(truth));
  return std::fabs(static_cast<double>(got) - truth) / std::max(spacing, 1e-45);
}

TEST(SimPortableMath, LogIsWithinAFloatRoundingOverTheBotsRange) {
  double worst = 0.0;
  for (float x = 1e-6f; x < 1.0f; x = std::nextafter(x * 1.0009f, 2.0f)) {
    worst = std::max(worst, ulps(sim::portableLog(x), std::log(static_cast<double>(x))));
  }
  for (const float x : {1.0f, 2.0f, 0.5f, 1e-30f, 3.0e38f, 1.0000001f, 0.99999994f}) {
    worst = std::max(worst, ulps(sim::portableLog(x), std::log(static_cast<double>(x))));
  }
  EXPECT_LE(worst, 0.5001);
  EXPECT_EQ(sim::portableLog(1.0f), 0.0f);
}

TEST(SimPortableMath, CosIsWithinAFloatRoundingOverTheBotsRange) {
  double worst = 0.0;
  // The bot's angles are 2 pi u for u in [0, 1); negative and larger ones must hold too.
  for (float u = 0.0f; u < 1.0f; u += 1.0f / 65536.0f) {
    const float x = 6.2831853f * u;
    // Near a zero of the cosine the float's last place is tiny: compare with an absolute bound.
    const double truth = std::cos(static_cast<double>(x));
    const float got = sim::portableCos(x);
    if (std::fabs(truth) > 1e-3) {
      worst = std::max(worst, ulps(got, truth));
    } else {
      EXPECT_NEAR(got, truth, 1e-9) << x;
    }
  }
  for (const float x : {-1.0f, -7.5f, 20.0f, 1000.25f}) {
    worst = std::max(worst, ulps(sim::portableCos(x), std::cos(static_cast<double>(x))));
  }
  EXPECT_LE(worst, 0.5001);
  EXPECT_EQ(sim::portableCos(0.0f), 1.0f);
}

}  // namespace
