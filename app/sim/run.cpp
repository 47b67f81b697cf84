#include "app/sim/run.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/sim/autoplay.h"
#include "app/sim/input_script.h"
#include "app/sim/level_results.h"
#include "app/sim/progress.h"
#include "app/sim/scene_location.h"
#include "app/sim/script_player.h"
#include "app/sim/trace_writer.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "platform/int_store.h"
#include "platform/world.h"

namespace sim {

namespace {

constexpr double kTimeTolerance = 1e-9;

// When a run stops: a number of simulated seconds, and optionally a number of level results.
struct Limits {
  double seconds = 0.0;
  std::optional<std::size_t> levels;
  bool secondsAreASafetyCeiling = false;
};

std::size_t levelCount(const platform::World& world) {
  for (const auto& o : world.objects()) {
    if (const auto* manager = o->getComponent<game::LevelManager>()) {
      return manager->Alllevel.size();
    }
  }
  return 0;
}

Limits limitsFor(const Options& o, const std::optional<InputScript>& script,
                 const platform::World& world) {
  Limits limits;
  if (o.levels) limits.levels = static_cast<std::size_t>(*o.levels);
  if (o.seconds) {
    limits.seconds = *o.seconds;
    return limits;
  }
  if (o.autoplay) {
    if (!limits.levels) {
      const std::size_t levels = levelCount(world);
      limits.levels = levels > 0 ? levels : 1;
    }
    limits.seconds = static_cast<double>(*limits.levels) * kAutoplaySecondsPerLevel;
    limits.secondsAreASafetyCeiling = true;
    return limits;
  }
  const double last = script && !script->actions.empty() ? script->actions.back().time : 0.0;
  limits.seconds = last + kScriptGraceSeconds;
  return limits;
}

std::string secondsText(double s) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f s", s);
  return buffer;
}

}  // namespace

int runSimulation(const Options& o, std::ostream& out, std::ostream& err) {
  game::registerGameTypes();
  const platform::Vec2 screen(static_cast<float>(o.screenWidth),
                              static_cast<float>(o.screenHeight));

  // Everything that can refuse the run is read before the first frame.
  std::optional<InputScript> script;
  if (o.input) {
    ParsedScript parsed = loadInputScript(*o.input, screen);
    if (!parsed.errors.empty()) {
      for (const auto& e : parsed.errors) err << "insect-sim: " << e << "\n";
      return kExitRefused;
    }
    script = std::move(parsed.script);
  }
  const std::string scenePath = o.scene ? *o.scene : defaultScenePath();
  std::shared_ptr<const platform::SceneDescription> scene;
  try {
    scene = platform::loadSceneFile(scenePath);
  } catch (const platform::SceneError& e) {
    for (const auto& p : e.problems()) err << "error: " << p << "\n";
    return kExitRefused;
  }
  std::unique_ptr<TraceWriter> trace;
  if (o.trace) {
    std::string error;
    trace = TraceWriter::open(*o.trace, error);
    if (!trace) {
      err << "insect-sim: " << error << "\n";
      return kExitRefused;
    }
  }
  std::ostream& progress = (o.trace && *o.trace == "-") ? err : out;

  auto warn = [&err](const std::string& message) { err << "warning: " << message << "\n"; };
  platform::WorldOptions worldOptions;
  worldOptions.frameStep = 1.0 / static_cast<double>(o.fps);
  worldOptions.seed = o.seed;
  worldOptions.screenSize = screen;
  worldOptions.warn = warn;
  if (o.settings) worldOptions.store = std::make_shared<platform::FileIntStore>(*o.settings, warn);

  LevelResults results;
  // Declared after the trace and the results, so it goes first and their sinks never dangle.
  platform::World world(worldOptions);
  // The trace is streamed; keeping every event in memory too would grow without end.
  world.recorder().setKeeping(false);
  if (trace) trace->attach(world.recorder());
  results.attach(world);
  world.load(scene);

  const Limits limits = limitsFor(o, script, world);
  std::optional<ScriptPlayer> player;
  if (script) player.emplace(*script, world);
  std::optional<Autoplay> bot;
  if (o.autoplay) bot.emplace(world, o.seed);

  std::size_t printed = 0;
  for (;;) {
    if (player) player->beforeStep();
    if (bot) bot->beforeStep();
    world.step();
    for (; printed < results.results().size(); ++printed) {
      // Flushed at once: a long bot run shows its progress as it goes.
      if (!o.quiet) progress << levelLine(results.results()[printed]) << std::endl;
    }
    if (limits.levels && results.results().size() >= *limits.levels) break;
    if (world.time() >= limits.seconds - kTimeTolerance) {
      if (limits.secondsAreASafetyCeiling) {
        warn("the bot stopped at the limit of " + secondsText(limits.seconds) + " simulated with " +
             std::to_string(results.results().size()) + " of " + std::to_string(*limits.levels) +
             " level results; a level may be impossible to "
             "finish (give --seconds to set the limit)");
      }
      break;
    }
  }
  progress << totalsLine(results.results(), world.time()) << "\n";
  progress.flush();
  if (trace) {
    std::string error;
    if (!trace->finish(error)) {
      err << "insect-sim: " << error << "\n";
      return kExitTraceFailed;
    }
  }
  return kExitFinished;
}

}  // namespace sim
