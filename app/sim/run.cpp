/*
 * Runs one simulation from options to exit code. The inputs are read and checked before a world
 * exists, so a bad script or scene ends the run without a frame. Then the listeners are attached,
 * the scene is loaded, and each turn of the loop lets the script and the bot act before the world
 * steps, prints new level results and tests the limits. The totals line and the closing of the
 * trace come after the loop.
 */
#include "app/sim/run.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shared/input_script.h"
#include "app/shared/scene_location.h"
#include "app/shared/script_player.h"
#include "app/sim/autoplay.h"
#include "app/sim/level_results.h"
#include "app/sim/progress.h"
#include "app/sim/run_limits.h"
#include "app/sim/trace_writer.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "platform/int_store.h"
#include "platform/world.h"

namespace sim {

using shared::InputScript;
using shared::ScriptPlayer;

namespace {

// Lets a clock that lands a hair below the limit count as having reached it, instead of running
// one more frame.
constexpr double kTimeTolerance = 1e-9;

// What a run reads before its first frame; any of it may refuse the run.
struct RunInputs {
  // Empty when no input was asked for, just as `trace` is null without a trace option; `scene` is
  // set whenever `readInputs` succeeds.
  std::optional<InputScript> script;
  std::shared_ptr<const platform::SceneDescription> scene;
  std::unique_ptr<TraceWriter> trace;
};

// Returns nothing after writing the reasons to `err`. Script and scene problems are listed in
// full, so that one attempt shows them together.
std::optional<RunInputs> readInputs(const Options& o, platform::Vec2 screen, std::ostream& err) {
  RunInputs in;
  if (o.input) {
    shared::ParsedScript parsed = shared::loadInputScript(*o.input, screen);
    if (!parsed.errors.empty()) {
      for (const auto& e : parsed.errors) err << "insect-sim: " << e << "\n";
      return std::nullopt;
    }
    in.script = std::move(parsed.script);
  }
  try {
    in.scene = platform::loadSceneFile(o.scene ? *o.scene : shared::defaultScenePath());
  } catch (const platform::SceneError& e) {
    for (const auto& p : e.problems()) err << "error: " << p << "\n";
    return std::nullopt;
  }
  // Needs both the parsed script and the loaded scene, so it cannot move above either.
  if (in.script) {
    const auto bad = shared::checkCallsAgainstScene(*in.script, *in.scene);
    for (const auto& e : bad) err << "insect-sim: " << e << "\n";
    if (!bad.empty()) return std::nullopt;
  }
  // Opened last, so a refused run leaves no trace file behind.
  if (o.trace) {
    std::string error;
    in.trace = TraceWriter::open(*o.trace, error);
    if (!in.trace) {
      err << "insect-sim: " << error << "\n";
      return std::nullopt;
    }
  }
  return in;
}

// Takes the first LevelManager found. The count reads live objects, so it must come after the
// load; 0 makes `runLimits` fall back to one level for a bot.
std::size_t levelCount(const platform::World& world) {
  for (const auto& o : world.objects()) {
    if (const auto* manager = o->getComponent<game::LevelManager>()) {
      return manager->Alllevel.size();
    }
  }
  return 0;
}

void traceDetails(const Options& o, platform::World& world) {
  platform::Recorder& r = world.recorder();
  r.setDetail(platform::Detail::Collider, o.traceCollider);
  r.setDetail(platform::Detail::Invoke, o.traceInvoke);
  r.setDetail(platform::Detail::State, o.traceState);
  world.sampleMotion(o.traceMotion ? o.motionEvery : 0);
}

// The store is replaced only if a settings file was given; otherwise the option keeps its default.
platform::WorldOptions worldOptionsFor(const Options& o, platform::Vec2 screen,
                                       const std::function<void(const std::string&)>& warn) {
  platform::WorldOptions w;
  w.frameStep = 1.0 / static_cast<double>(o.fps);
  w.seed = o.seed;
  w.screenSize = screen;
  w.warn = warn;
  if (o.settings) w.store = std::make_shared<platform::FileIntStore>(*o.settings);
  return w;
}

}  // namespace

int runSimulation(const Options& o, std::ostream& out, std::ostream& err) {
  game::registerGameTypes();
  const platform::Vec2 screen(static_cast<float>(o.screenWidth),
                              static_cast<float>(o.screenHeight));
  std::optional<RunInputs> in = readInputs(o, screen, err);
  if (!in) return kExitRefused;
  // Keeps progress lines from being mixed into a trace that goes to standard output.
  std::ostream& progress = (o.trace && *o.trace == "-") ? err : out;
  auto warn = [&err](const std::string& message) { err << "warning: " << message << "\n"; };

  LevelResults results;
  // Declared after the trace and the results, so it goes first and their sinks never dangle.
  platform::World world(worldOptionsFor(o, screen, warn));
  // The trace is streamed; keeping every event in memory too would grow without end.
  world.recorder().setKeeping(false);
  if (in->trace) in->trace->attach(world.recorder());
  results.attach(world);
  traceDetails(o, world);
  world.load(in->scene);

  const RunLimits limits = runLimits(o, in->script ? &*in->script : nullptr, levelCount(world));
  std::optional<ScriptPlayer> player;
  if (in->script) player.emplace(*in->script, world);
  std::optional<Autoplay> bot;
  // World and bot get the same seed, so one number fixes both.
  if (o.autoplay) bot.emplace(world, o.seed);

  // Index of the first result not yet printed. The inner loop catches up even if one step adds
  // several, and it moves on in quiet mode too.
  std::size_t printed = 0;
  for (;;) {
    if (player) player->beforeStep();
    if (bot) bot->beforeStep();
    world.step();
    for (; printed < results.results().size(); ++printed) {
      // Flushed at once: a long bot run shows its progress as it goes.
      if (!o.quiet) progress << levelLine(results.results()[printed]) << std::endl;
    }
    // Tested before the time, so a bot that gets its last result on the very last frame ends
    // without the warning.
    if (limits.levels && results.results().size() >= *limits.levels) break;
    if (world.time() >= limits.seconds - kTimeTolerance) {
      // `runLimits` sets this flag only together with `levels`, which is why `*limits.levels` can
      // be read here.
      if (limits.secondsAreASafetyCeiling) {
        warn("the bot stopped at the limit of " + secondsText(limits.seconds) + " simulated with " +
             std::to_string(results.results().size()) + " of " + std::to_string(*limits.levels) +
             " level results; a level may be impossible to finish (give --seconds to set the "
             "limit)");
      }
      break;
    }
  }
  progress << totalsLine(results.results(), world.time(), results.unfinishedThrows(),
                         results.unfinishedKills())
           << std::endl;
  // A trace that cannot be finished changes the exit code, though the simulation ran to its end
  // and its totals are printed.
  if (in->trace) {
    std::string error;
    if (!in->trace->finish(error)) {
      err << "insect-sim: " << error << "\n";
      return kExitTraceFailed;
    }
  }
  return kExitFinished;
}

}  // namespace sim
