// The steady frames of a level allocate nothing: a counting allocator around the global
// operator new counts what a stretch of frames asks for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/presentation/presentation.h"
#include "app/sim/input_script.h"
#include "app/sim/script_player.h"
#include "flow/game_types.h"
#include "platform/spline.h"
#include "platform/views.h"
#include "platform/world.h"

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

// The front ends' feedback allocates nothing either: a won level's events, fed frame by frame
// through a presentation, each frame settled, advanced and turned into the renderer's feedback.
TEST(SteadyFrames, PresentingAWonLevelAllocatesNothing) {
  if (!COUNTING_ALLOCATOR) GTEST_SKIP() << "allocations are not counted in the sanitizer build";
  game::registerGameTypes();
  platform::WorldOptions options;
  options.seed = 1;
  options.screenSize = platform::Vec2(1080.0f, 1920.0f);
  options.warn = [](const std::string&) {};
  platform::World world(options);
  world.load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
  const sim::ParsedScript parsed = sim::loadInputScript(
      std::string(ASSETS_DIR) + "/../tests/scripts/level1_win.txt", options.screenSize);
  sim::ScriptPlayer player(parsed.script, world);
  for (int i = 0; i < 1700; ++i) {
    player.beforeStep();
    world.step();
  }
  const std::vector<platform::Event> events = world.recorder().events();
  presentation::Presentation p;
  p.attach(world);
  render::FeedbackFrame frame;
  std::size_t next = 0;
  // The load's frame sets up what the presentation keeps; the frames after it are measured.
  while (next < events.size() && events[next].frame == 0) p.onEvent(events[next++]);
  ASSERT_LT(next, events.size());
  allocations = 0;
  counting = true;
  for (std::uint64_t f = 1; f <= world.frame(); ++f) {
    while (next < events.size() && events[next].frame == f) p.onEvent(events[next++]);
    p.afterStep();
    p.advance(1.0 / 60.0);
    p.fill(frame);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(frame.result, render::ResultPanel::Win) << "the stretch measured must reach the win";
}

}  // namespace
