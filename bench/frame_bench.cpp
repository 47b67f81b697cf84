// Frame cost benchmarks: the autoplay of every shipped level (simulated seconds per wall-clock
// second), the busiest frame of the shipped levels, and a stress scene with a known number of
// colliders. Figures and how to read them: docs/performance.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/sim/autoplay.h"
#include "bench/stress_scene.h"
#include "flow/game_types.h"
#include "platform/tweens.h"
#include "platform/world.h"

namespace {

std::shared_ptr<const platform::SceneDescription> shippedScene() {
  static auto scene = [] {
    game::registerGameTypes();
    return platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json");
  }();
  return scene;
}

platform::WorldOptions quietOptions(std::uint64_t seed) {
  platform::WorldOptions o;
  o.seed = seed;
  o.warn = [](const std::string&) {};
  return o;
}

// Plays the shipped levels with the bot until `results` level results, one world per run.
void BM_AutoplayShippedLevels(benchmark::State& state) {
  auto scene = shippedScene();
  double simulated = 0.0;
  for (auto _ : state) {
    platform::World world(quietOptions(7));
    world.recorder().setKeeping(false);
    int results = 0;
    world.analytics().addSink([&](const platform::Analytics::Call& c) {
      if (c.name == "game_finished") ++results;
    });
    world.load(scene);
    sim::Autoplay bot(world, 7);
    while (results < 6 && world.time() < 3600.0) {
      bot.beforeStep();
      world.step();
    }
    simulated += world.time();
  }
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplayShippedLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

// The slowest frames of a bot's run through the shipped levels. Frames that load a level (the
// press on a result view's control) are counted apart: they create the whole scene anew.
void BM_BusiestShippedFrame(benchmark::State& state) {
  auto scene = shippedScene();
  std::vector<double> frames;
  double loadFrame = 0.0;
  for (auto _ : state) {
    platform::World world(quietOptions(11));
    world.recorder().setKeeping(false);
    int results = 0;
    world.analytics().addSink([&](const platform::Analytics::Call& c) {
      if (c.name == "game_finished") ++results;
    });
    world.load(scene);
    sim::Autoplay bot(world, 11);
    frames.clear();
    frames.reserve(200000);
    while (results < 6 && world.time() < 3600.0) {
      bot.beforeStep();
      const int before = results;
      const auto t0 = std::chrono::steady_clock::now();
      world.step();
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      if (results != before) {
        loadFrame = std::max(loadFrame, us);
      } else {
        frames.push_back(us);
      }
    }
  }
  std::sort(frames.begin(), frames.end());
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["median_us"] = frames[frames.size() / 2];
  state.counters["p99_us"] = frames[frames.size() * 99 / 100];
  state.counters["max_us"] = frames.back();
  state.counters["level_load_us"] = loadFrame;
}
BENCHMARK(BM_BusiestShippedFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

void runStress(benchmark::State& state, const bench::StressCounts& counts) {
  game::registerGameTypes();
  auto scene = platform::parseScene(bench::stressSceneJson(counts), "stress.json");
  platform::World world(quietOptions(3));
  world.recorder().setKeeping(false);
  world.load(scene);
  // Every other bullet flies back and forth over the field.
  int i = 0;
  for (const auto& o : world.objects()) {
    if (o->tag() != "Insect" || (i++ % 2) != 0) continue;
    const platform::Vec3 p = o->transform().position();
    world.tweens().moveTo(*o, p + platform::Vec3(0, 0, 30), 1e6, platform::Ease::Linear);
  }
  for (int k = 0; k < 10; ++k) world.step();
  for (auto _ : state) world.step();
  state.counters["colliders"] =
      static_cast<double>(counts.bullets + counts.enemies * 7 + counts.props);
}

// The stress scene: 1,000 bullets, 100 enemies (7 colliders each), 100 props.
void BM_StressScene(benchmark::State& state) {
  runStress(state, {1000, 100, 100});
}
BENCHMARK(BM_StressScene)->Unit(benchmark::kMicrosecond);

// Growth with the number of colliders: 60 % bullets, 35 % enemy colliders, 5 % props.
void BM_ColliderScaling(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  const int enemies = total * 35 / 100 / 7;
  const int props = total * 5 / 100;
  runStress(state, {total - enemies * 7 - props, enemies, props});
}
BENCHMARK(BM_ColliderScaling)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
