/*
 * Registers the game types, loads a one-object scene from inline JSON, steps one frame and checks
 * that the label kept its text.
 */
#include <gtest/gtest.h>

#include "flow/game_types.h"
#include "platform/views.h"
#include "platform/world.h"

using namespace platform;

TEST(Smoke, LoadsAMinimalScene) {
  game::registerGameTypes();
  auto scene =
      parseScene(R"({"objects": [{"id": "ui", "components": [{"type": "Label", "text": "hi"}]}]})",
                 "mini.json");
  World world;
  world.load(scene);
  world.step();
  ASSERT_NE(world.find("ui"), nullptr);
  EXPECT_EQ(world.find("ui")->getComponent<Label>()->text, "hi");
}
