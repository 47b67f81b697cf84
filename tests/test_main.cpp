// The test program's entry point: every component type is registered before any test runs, so
// that each test also runs on its own (ctest runs them one process each).
#include <gtest/gtest.h>

#include "flow/game_types.h"

int main(int argc, char** argv) {
  game::registerGameTypes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
