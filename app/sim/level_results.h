// Level results as a run produces them: a level's result is known when its end is reported to
// analytics (the result view's control calls LevelManager.Loadlevel), while the finished level
// is still loaded, so its level index, throws and kills can be read off the world.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/recorder.h"
#include "platform/world.h"

namespace sim {

struct LevelResult {
  long long number = 0;  // the level as the player counts it: completed levels before it, plus 1
  int index = 0;         // into the LevelManager's tables
  bool won = false;
  double time = 0.0;      // simulated seconds since the run began
  int throws = 0;         // insect bullets spawned since the level was loaded
  int enemiesKilled = 0;  // enemies whose Killed turned true since the level was loaded
};

class LevelResults {
 public:
  LevelResults() = default;
  LevelResults(const LevelResults&) = delete;
  LevelResults& operator=(const LevelResults&) = delete;

  // Watches this world's events from now on; attach before the scene loads. Must outlive the
  // world's recording.
  void attach(platform::World& world);

  [[nodiscard]] const std::vector<LevelResult>& results() const noexcept { return results_; }
  // What the level loaded now has seen so far if it has no result yet (a run stopped in its
  // middle), else nothing.
  [[nodiscard]] int unfinishedThrows() const noexcept {
    return finishedThisLoad_ ? 0 : throwsThisLoad_;
  }
  [[nodiscard]] int unfinishedKills() const;

 private:
  void onEvent(const platform::Event& event);
  void sceneLoaded();
  void levelFinished(const platform::Event& event);
  [[nodiscard]] int killedEnemies() const;

  platform::World* world_ = nullptr;
  std::set<std::string, std::less<>> projectiles_;  // template ids of the insect bullets
  int throwsThisLoad_ = 0;
  int killedAtLoad_ = 0;
  bool finishedThisLoad_ = false;
  std::vector<LevelResult> results_;
};

}  // namespace sim
