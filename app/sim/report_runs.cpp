/*
 * Plays single levels with the bot and spreads many such runs over forked processes. Each worker
 * plays its share of the jobs through `playLevel` and sends one text line per run down its own
 * pipe; the parent polls all pipes and puts each run in the slot of its job number. Workers share
 * no memory with the parent after the fork, so whatever a run has to report must pass through
 * `runLine` and `parseRunLine`, which must agree on field order.
 */
#include "app/sim/report_runs.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "app/sim/autoplay.h"
#include "app/sim/level_results.h"
#include "enemies/hostage.h"
#include "flow/game_types.h"
#include "flow/uimanager.h"
#include "platform/int_store.h"
#include "platform/world.h"

namespace sim {

namespace {

// The clock moves in steps of 1/fps and may land a hair under the limit; without this slack such a
// run would play one more frame.
constexpr double kTimeTolerance = 1e-9;

// Watches a run for the moment its level ends and for a hostage hit.
class OutcomeWatch {
 public:
  // The sink captures `this`, so the watch must stay at one address while the world records.
  // Create it before `World::load`, because the id sets are filled on the `scene.load` event.
  explicit OutcomeWatch(platform::World& world) : world_(&world) {
    world.recorder().addSink([this](const platform::Event& e) { onEvent(e); });
  }
  [[nodiscard]] bool hostageHit() const noexcept { return hostageHit_; }
  [[nodiscard]] double endedAt() const noexcept { return endedAt_; }

 private:
  void onEvent(const platform::Event& e) {
    if (e.name == "scene.load") {
      sceneLoaded();
    } else if (e.name == "object.active" && hostageEffects_.count(e.object) != 0 &&
               e.data.value("active", false)) {
      // Stays set for the rest of the run, even if the effect is switched off again.
      hostageHit_ = true;
    } else if (e.name == "view.show" && endedAt_ < 0.0 && resultViews_.count(e.object) != 0) {
      endedAt_ = e.time;
    }
  }
  // Events name objects by id, so the ids to look for are gathered once per load. Clearing first
  // drops ids from a scene loaded earlier.
  void sceneLoaded() {
    hostageEffects_.clear();
    resultViews_.clear();
    for (const auto& o : world_->objects()) {
      if (const auto* h = o->getComponent<game::Hostage>()) {
        if (const auto* effect = h->Insecteffect.get()) hostageEffects_.insert(effect->id());
      }
      if (const auto* ui = o->getComponent<game::Uimanager>()) {
        for (const auto* view : {ui->Gamewin.get(), ui->Gamelose.get()}) {
          if (view != nullptr) resultViews_.insert(view->gameObject().id());
        }
      }
    }
  }

  platform::World* world_;
  std::set<std::string, std::less<>> hostageEffects_;
  std::set<std::string, std::less<>> resultViews_;
  bool hostageHit_ = false;
  // Negative means no result view has been shown yet, as 0 is a possible time. Later views do not
  // change it once it is set.
  double endedAt_ = -1.0;
};

// 17 significant digits bring a double back exactly, so times do not depend on whether they passed
// through a pipe.
std::string runLine(const LevelRun& r) {
  char line[160];
  std::snprintf(line, sizeof line, "%d %llu %d %.17g %d %d\n", r.level,
                static_cast<unsigned long long>(r.seed), static_cast<int>(r.outcome), r.seconds,
                r.throws, r.kills);
  return line;
}

// The outcome is checked against the enum's range before the cast, which relies on `Unfinished`
// being the last value. On false, `r` may already be partly filled and must be dropped.
bool parseRunLine(const std::string& line, LevelRun& r) {
  unsigned long long seed = 0;
  int outcome = 0;
  if (std::sscanf(line.c_str(), "%d %llu %d %lg %d %d", &r.level, &seed, &outcome, &r.seconds,
                  &r.throws, &r.kills) != 6 ||
      outcome < 0 || outcome > static_cast<int>(RunOutcome::Unfinished)) {
    return false;
  }
  r.seed = seed;
  r.outcome = static_cast<RunOutcome>(outcome);
  return true;
}

// A pipe may take just part of the text, so the rest is sent again from `done`. An interrupted
// write is retried; any other failure gives false.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

const char* outcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Won:
      return "won";
    case RunOutcome::EnemyReached:
      return "enemy reached";
    case RunOutcome::HostageHit:
      return "hostage hit";
    case RunOutcome::Unfinished:
      break;
  }
  return "unfinished";
}

// Compares with `outcomeName` itself, so the names are spelled in one place. A new outcome must be
// added to this list too. `out` is left alone on false.
bool outcomeFromName(const std::string& name, RunOutcome& out) {
  for (RunOutcome o : {RunOutcome::Won, RunOutcome::EnemyReached, RunOutcome::HostageHit,
                       RunOutcome::Unfinished}) {
    if (name == outcomeName(o)) {
      out = o;
      return true;
    }
  }
  return false;
}

// The store, the bot and the world are made anew for each call, so no progress carries over
// between runs. The listeners are attached before the load and the bot is made after it.
LevelRun playLevel(const std::shared_ptr<const platform::SceneDescription>& scene, int level,
                   std::uint64_t seed, const RunSettings& settings) {
  game::registerGameTypes();
  // A fresh start at this level: as many levels completed as come before it in the table.
  auto store = std::make_shared<platform::MemoryIntStore>();
  (void)store->write({{"Level", level - 1}, {"Leveltrash", level - 1}});
  platform::WorldOptions options;
  options.frameStep = 1.0 / static_cast<double>(settings.fps);
  options.seed = seed;
  options.screenSize = {static_cast<float>(settings.screenWidth),
                        static_cast<float>(settings.screenHeight)};
  options.store = store;
  options.warn = [](const std::string&) {};
  LevelResults results;
  platform::World world(options);
  world.recorder().setKeeping(false);
  results.attach(world);
  OutcomeWatch watch(world);
  world.load(scene);
  Autoplay bot(world, seed);

  LevelRun run;
  run.level = level;
  run.seed = seed;
  while (results.results().empty() && world.time() < settings.secondsLimit - kTimeTolerance) {
    bot.beforeStep();
    world.step();
  }
  // Throws and kills stay 0 here, because they are read from a level result and there is none.
  if (results.results().empty()) {
    run.outcome = RunOutcome::Unfinished;
    run.seconds = world.time();
    return run;
  }
  const LevelResult& r = results.results().front();
  run.throws = r.throws;
  run.kills = r.enemiesKilled;
  // The moment the result view appeared is preferred; the result's own time stands in if no such
  // view was seen.
  run.seconds = watch.endedAt() >= 0.0 ? watch.endedAt() : r.time;
  if (r.won) {
    run.outcome = RunOutcome::Won;
  } else {
    run.outcome = watch.hostageHit() ? RunOutcome::HostageHit : RunOutcome::EnemyReached;
  }
  return run;
}

bool playAll(const std::shared_ptr<const platform::SceneDescription>& scene,
             const std::vector<RunJob>& jobs, const RunSettings& settings, int workers,
             std::vector<LevelRun>& out, std::string& error) {
  out.assign(jobs.size(), LevelRun{});
  // No more workers than jobs: 8 workers for 3 jobs become 3. Without jobs one worker still
  // starts, plays nothing and exits.
  workers = std::max(1, std::min<int>(workers, static_cast<int>(jobs.size())));
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
  };
  std::vector<Worker> pool(static_cast<std::size_t>(workers));
  // Stops the workers started so far, when the next one cannot be.
  auto abandon = [&pool](const std::string& why, std::string& message) {
    message = "cannot start a worker: " + why;
    for (const Worker& w : pool) {
      if (w.pid <= 0) continue;
      ::kill(w.pid, SIGKILL);
      while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      ::close(w.fd);
    }
    return false;
  };
  // Flushed before the fork, so no child inherits a copy of output still waiting in a buffer.
  std::fflush(nullptr);
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) return abandon(std::strerror(errno), error);
    const pid_t pid = ::fork();
    if (pid < 0) {
      // Saved at once, since the `close` calls may overwrite `errno`.
      const int fault = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return abandon(std::strerror(fault), error);
    }
    if (pid == 0) {
      ::close(fds[0]);
      // Jobs are dealt out in turn: with 3 workers and 8 jobs, worker 1 plays jobs 1, 4 and 7. The
      // child leaves by `_exit`, which skips the parent's exit handlers and buffers.
      for (std::size_t j = static_cast<std::size_t>(w); j < jobs.size();
           j += static_cast<std::size_t>(workers)) {
        const LevelRun r = playLevel(scene, jobs[j].level, jobs[j].seed, settings);
        if (!writeAll(fds[1], std::to_string(j) + " " + runLine(r))) ::_exit(1);
      }
      ::close(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    pool[static_cast<std::size_t>(w)] = {pid, fds[0], {}};
  }

  std::vector<bool> got(jobs.size(), false);
  std::size_t open = pool.size();
  while (open > 0) {
    std::vector<pollfd> fds;
    // Finished workers keep their place with fd -1, which `poll` ignores, so `fds[i]` matches
    // `pool[i]`.
    for (const Worker& w : pool) fds.push_back({w.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (pool[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(pool[i].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(pool[i].fd);
        pool[i].fd = -1;
        --open;
        continue;
      }
      pool[i].buffer.append(chunk, static_cast<std::size_t>(n));
      // A read can end in the middle of a line; the tail waits in the buffer for the next chunk.
      for (auto nl = pool[i].buffer.find('\n'); nl != std::string::npos;
           nl = pool[i].buffer.find('\n')) {
        const std::string line = pool[i].buffer.substr(0, nl + 1);
        pool[i].buffer.erase(0, nl + 1);
        unsigned long j = 0;
        int used = 0;
        LevelRun r;
        // `%n` is not counted in the result, hence 1. For `12 3 77 0 41.5 9 6`, `j` is 12 and
        // `used` is 3, so the run starts at `3 77`.
        if (std::sscanf(line.c_str(), "%lu %n", &j, &used) != 1) continue;
        if (j < jobs.size() && parseRunLine(line.substr(static_cast<std::size_t>(used)), r)) {
          out[j] = r;
          got[j] = true;
        }
      }
    }
  }
  bool allExited = true;
  for (const Worker& w : pool) {
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    allExited = allExited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Checked before the exit codes, as naming the first missing run tells more than a failed worker
  // does.
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (!got[j]) {
      error = "a worker stopped before it reported level " + std::to_string(jobs[j].level) +
              " with seed " + std::to_string(jobs[j].seed);
      return false;
    }
  }
  if (!allExited) {
    error = "a worker failed after its runs";
    return false;
  }
  return true;
}

}  // namespace sim
