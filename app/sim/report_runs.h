// The balance report's runs: the bot plays one level of a scene with one seed, from a fresh start
// at that level, and the outcome is kept; many such runs are shared out over worker processes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene_description.h"

namespace sim {

// How a level run ended.
enum class RunOutcome { Won, EnemyReached, HostageHit, Unfinished };

[[nodiscard]] const char* outcomeName(RunOutcome outcome);
// The outcome named by outcomeName, or false.
[[nodiscard]] bool outcomeFromName(const std::string& name, RunOutcome& out);

struct LevelRun {
  int level = 1;  // as the player counts it: the table index plus 1
  std::uint64_t seed = 1;
  RunOutcome outcome = RunOutcome::Unfinished;
  double seconds = 0.0;  // simulated, from the load to the result view (or to the time limit)
  int throws = 0;
  int kills = 0;
};

struct RunSettings {
  int fps = 60;
  int screenWidth = 1080;
  int screenHeight = 1920;
  // A level the bot has not finished by then counts as unfinished.
  double secondsLimit = 600.0;
};

// Plays level `level` (1-based) with the bot seeded with `seed`, in this process.
[[nodiscard]] LevelRun playLevel(const std::shared_ptr<const platform::SceneDescription>& scene,
                                 int level, std::uint64_t seed, const RunSettings& settings);

struct RunJob {
  int level = 1;
  std::uint64_t seed = 1;
};

// Plays every job, spread over `workers` forked processes (at least 1). Results come back in
// the order of `jobs`, whatever the number of workers. False, with `error` set, if a worker
// died before it reported all its runs.
[[nodiscard]] bool playAll(const std::shared_ptr<const platform::SceneDescription>& scene,
                           const std::vector<RunJob>& jobs, const RunSettings& settings,
                           int workers, std::vector<LevelRun>& out, std::string& error);

}  // namespace sim
