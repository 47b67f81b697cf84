// The steady frames of a level allocate nothing: a counting allocator around the global
// operator new counts what a stretch of frames asks for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "flow/game_types.h"
#include "platform/spline.h"
#include "platform/views.h"
#include "platform/world.h"
#if INSECT_HAVE_RENDER
#include "render/draw_list_builder.h"
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// The sanitizer build keeps its own allocator, which checks every new against its delete.
#if defined(__SANITIZE_ADDRESS__)
#define COUNTING_ALLOCATOR 0
#else
#define COUNTING_ALLOCATOR 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

long allocationsDuring(platform::World& world, int frames) {
  allocations = 0;
  counting = true;
  for (int i = 0; i < frames; ++i) world.step();
  counting = false;
  return allocations.load();
}

TEST(SteadyFrames, RunningBetweenStopsAllocatesNothing) {
  if (!COUNTING_ALLOCATOR) GTEST_SKIP() << "allocations are not counted in the sanitizer build";
  game::registerGameTypes();
  platform::WorldOptions options;
  options.warn = [](const std::string&) {};
  platform::World world(options);
  world.recorder().setKeeping(false);
  world.load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
  world.step();
  ASSERT_TRUE(platform::pressControl(world, "play"));
  // The run starts as the start zone meets the character; let it settle.
  for (int i = 0; i < 12; ++i) world.step();
  auto* follower = world.find("player")->getComponent<platform::SplineFollower>();
  ASSERT_NE(follower, nullptr);
  ASSERT_GT(follower->getFollowSpeed(), 0.0f) << "the character should be running by now";
  const float before = follower->distance();
  // About half a second of running on the first level, before its first jump.
  EXPECT_EQ(allocationsDuring(world, 30), 0);
  EXPECT_GT(follower->distance(), before + 5.0f) << "the stretch measured must be a run";
}

#if INSECT_HAVE_RENDER
// What the renderer gathers each frame (draw list, particles, the scenery in view) reuses its
// buffers: drawing a running level, frame after frame, allocates nothing either.
TEST(SteadyFrames, GatheringWhatToDrawAllocatesNothing) {
  if (!COUNTING_ALLOCATOR) GTEST_SKIP() << "allocations are not counted in the sanitizer build";
  game::registerGameTypes();
  platform::WorldOptions options;
  options.warn = [](const std::string&) {};
  platform::World world(options);
  world.recorder().setKeeping(false);
  world.load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
  render::DrawListBuilder builder;
  render::DrawList list;
  world.step();
  ASSERT_TRUE(platform::pressControl(world, "play"));
  for (int i = 0; i < 30; ++i) {
    world.step();
    builder.build(world, list);
  }
  ASSERT_FALSE(list.scenery.empty()) << "the level's scenery is part of what is measured";
  // The game's own steps are counted by the test above; here only the gathering.
  allocations = 0;
  for (int i = 0; i < 30; ++i) {
    world.step();
    counting = true;
    builder.build(world, list);
    counting = false;
  }
  EXPECT_EQ(allocations.load(), 0);
}
#endif

}  // namespace
