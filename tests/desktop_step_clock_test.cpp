// The window's step pacing: fixed steps for the real time that passed, no catching up of a long
// stall, and no game time at all while the window is paused or a hit-stop holds the picture.
#include <gtest/gtest.h>

#include "app/desktop/step_clock.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

TEST(StepClock, RunsTheStepsDueAndKeepsTheRest) {
  desktop::StepClock clock(kStep);
  EXPECT_EQ(clock.advance(kStep * 0.5, false, false), 0);
  EXPECT_EQ(clock.advance(kStep * 0.6, false, false), 1) << "the half steps add up";
  EXPECT_EQ(clock.advance(kStep * 3.0, false, false), 3);
}

TEST(StepClock, ALongStallIsNotCaughtUp) {
  desktop::StepClock clock(kStep, 0.25);
  EXPECT_EQ(clock.advance(5.0, false, false), 15);
}

TEST(StepClock, NoGameTimePassesWhilePausedOrHeldNorIsItOwedAfter) {
  struct Case {
    const char* what;
    bool paused;
    bool holding;
  };
  for (const Case& c : {Case{"paused (out of focus, minimised)", true, false},
                        Case{"held (a hit-stop)", false, true}}) {
    desktop::StepClock clock(kStep);
    EXPECT_EQ(clock.advance(kStep * 0.9, false, false), 0) << c.what;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(clock.advance(kStep, c.paused, c.holding), 0) << c.what;
    // Back: the time before the pause is dropped too, so the game goes on a step at a time.
    EXPECT_EQ(clock.advance(kStep * 0.5, false, false), 0) << c.what;
    EXPECT_EQ(clock.advance(kStep * 0.6, false, false), 1) << c.what;
  }
}

}  // namespace
