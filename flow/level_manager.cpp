// LevelManager: the level tables are played once in order; after that every load draws a level
// from the second one on. The two stored counters advance together, in one write, after a win.
#include "flow/level_manager.h"

#include <climits>
#include <optional>
#include <string>

#include "flow/gamemanager.h"
#include "flow/vocabulary.h"
#include "platform/world.h"
#include "runner/player.h"

namespace game {

namespace {
// A counter one further on; a counter already at the top of the range stays there.
int advanced(int counter) {
  return counter < INT_MAX ? counter + 1 : counter;
}
}  // namespace

void LevelManager::awake() {
  mylevel = world().storedInts().get(keys::kLevel);
  mytrashlevel = world().storedInts().get(keys::kLeveltrash);
}

void LevelManager::start() {
  platform::Analytics& analytics = world().analytics();
  analytics.gameStarted(std::nullopt);
  analytics.gameStarted(std::to_string(mylevel));

  playerscript = Player::Playerscript;
  Gamemanagerscript = Gamemanager::Gamemanagerscript;

  const int levelCount = static_cast<int>(Alllevel.size());
  if (mytrashlevel >= levelCount) {
    // Past the tables: any level but the first, drawn afresh at every load.
    mytrashlevel = world().random().range(1, levelCount);
  }
  const auto index = static_cast<std::size_t>(mytrashlevel);

  if (Gamemanager* manager = Gamemanagerscript.get()) {
    manager->Allcubestarter = Allstartedcube[index];
  }
  if (platform::GameObject* level = Alllevel[index].get()) level->setActive(true);
  if (Player* character = playerscript.get()) {
    auto* follower = character->gameObject().getComponent<platform::SplineFollower>();
    platform::Spline* spline = Allspline[index].get();
    if (follower != nullptr && spline != nullptr) follower->setSpline(*spline);
  }
}

void LevelManager::Loadlevel(bool restart) {
  if (!restart) {
    // Read from storage now, not from this load's copies, so a second call before the reload
    // advances again. Both keys go in one write so they can never disagree.
    platform::StoredInts& stored = world().storedInts();
    const int trash = stored.get(keys::kLeveltrash);
    const int level = stored.get(keys::kLevel);
    stored.setMany({{std::string(keys::kLeveltrash), advanced(trash)},
                    {std::string(keys::kLevel), advanced(level)}});
  }
  const auto score = static_cast<float>(world().random().range(100, 2000));
  world().analytics().gameFinished(!restart, score);
  world().reloadScene(world().activeSceneBuildIndex());
}

}  // namespace game
