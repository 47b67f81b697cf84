// The presentation's cost per frame on the main thread: the events of a won level of the shipped
// scene fed through the feedback table frame by frame, each frame settled, advanced and turned
// into the renderer's feedback, on average and for the busiest frame. The target is 0.1 ms a
// frame; figures in docs/presentation.md.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/presentation/presentation.h"
#include "app/shared/input_script.h"
#include "app/shared/script_player.h"
#include "flow/game_types.h"
#include "platform/world.h"

namespace {

struct RecordedLevel {
  std::unique_ptr<platform::World> world;  // left at the win, so the scene's roles resolve
  std::vector<std::vector<platform::Event>> frames;
};

RecordedLevel& wonLevel() {
  static RecordedLevel level = [] {
    game::registerGameTypes();
    platform::WorldOptions o;
    o.seed = 1;
    o.screenSize = platform::Vec2(1080.0f, 1920.0f);
    o.warn = [](const std::string&) {};
    RecordedLevel r;
    r.world = std::make_unique<platform::World>(o);
    r.world->load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
    const shared::ParsedScript parsed = shared::loadInputScript(
        std::string(ASSETS_DIR) + "/../tests/scripts/level1_win.txt", o.screenSize);
    shared::ScriptPlayer player(parsed.script, *r.world);
    // Up to a moment after the win view shows: the level's events all kept.
    int shownFor = -1;
    for (int i = 0; i < 3600 && shownFor < 20; ++i) {
      player.beforeStep();
      r.world->step();
      if (shownFor >= 0 || r.world->recorder().count("view.show", "winView") > 0) ++shownFor;
    }
    r.frames.resize(r.world->frame() + 1);
    for (const auto& e : r.world->recorder().events()) r.frames[e.frame].push_back(e);
    return r;
  }();
  return level;
}

void BM_PresentationFrame(benchmark::State& state) {
  RecordedLevel& level = wonLevel();
  presentation::Presentation p;
  p.attach(*level.world);
  render::FeedbackFrame frame;
  std::size_t at = 1;
  for (auto _ : state) {
    for (const auto& e : level.frames[at]) p.onEvent(e);
    p.afterStep();
    p.advance(1.0 / 60.0);
    p.fill(frame);
    benchmark::DoNotOptimize(frame);
    at = at + 1 < level.frames.size() ? at + 1 : 1;
  }
  state.counters["events_per_frame"] =
      static_cast<double>(level.world->recorder().events().size()) /
      static_cast<double>(level.frames.size());
}

// The frame of the level with the most events, again and again.
void BM_PresentationBusiestFrame(benchmark::State& state) {
  RecordedLevel& level = wonLevel();
  std::size_t busiest = 1;
  for (std::size_t f = 1; f < level.frames.size(); ++f) {
    if (level.frames[f].size() > level.frames[busiest].size()) busiest = f;
  }
  presentation::Presentation p;
  p.attach(*level.world);
  render::FeedbackFrame frame;
  for (auto _ : state) {
    for (const auto& e : level.frames[busiest]) p.onEvent(e);
    p.afterStep();
    p.advance(1.0 / 60.0);
    p.fill(frame);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["events"] = static_cast<double>(level.frames[busiest].size());
}

}  // namespace

BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PresentationBusiestFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_MAIN();
