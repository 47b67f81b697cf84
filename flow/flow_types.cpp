// The game flow's components as the scene loader knows them: their fields under the names the
// level scene uses, the methods the scene's controls call, and the contract each one needs.
#include <string>

#include "flow/game_types.h"
#include "flow/gamemanager.h"
#include "flow/level_manager.h"
#include "flow/lowest_quality_at_start.h"
#include "flow/uimanager.h"
#include "platform/load_context.h"
#include "platform/spline.h"
#include "platform/type_registry.h"
#include "platform/views.h"
#include "runner/gameevent.h"

namespace game {

namespace {

void registerGamemanager(platform::TypeRegistry& r) {
  r.add<Gamemanager>("Gamemanager").field("Forvideo", &Gamemanager::Forvideo);
  r.add<Gamemanager>("Gamemanager").field("Onboarding", &Gamemanager::Onboarding);
  // Play state, the current stop and the start object are the game's own to set.
  r.add<Gamemanager>("Gamemanager").field("startplay", &Gamemanager::startplay).optional();
  r.add<Gamemanager>("Gamemanager").field("ZoneStoped", &Gamemanager::ZoneStoped).optional();
  r.add<Gamemanager>("Gamemanager")
      .field("Allcubestarter", &Gamemanager::Allcubestarter)
      .optional();
  r.add<Gamemanager>("Gamemanager")
      .method("Startplaying", &Gamemanager::Startplaying)
      .method("Gamewin", &Gamemanager::Gamewin)
      .method("GameLose", &Gamemanager::GameLose);
}

void registerLevelManager(platform::TypeRegistry& r) {
  r.add<LevelManager>("LevelManager")
      .field("Allstartedcube", &LevelManager::Allstartedcube)
      .minSize(2);
  r.add<LevelManager>("LevelManager").field("Alllevel", &LevelManager::Alllevel).minSize(2);
  r.add<LevelManager>("LevelManager").field("Allspline", &LevelManager::Allspline).minSize(2);
  r.add<LevelManager>("LevelManager")
      .method("Loadlevel", &LevelManager::Loadlevel)
      .check([](const LevelManager& m, platform::LoadContext& ctx) {
        // The three tables are indexed by the same level index.
        const std::size_t levels = m.Alllevel.size();
        if (m.Allstartedcube.size() != levels || m.Allspline.size() != levels) {
          ctx.problem("the level tables must have one entry per level each: Allstartedcube has " +
                      std::to_string(m.Allstartedcube.size()) + ", Alllevel has " +
                      std::to_string(levels) + ", Allspline has " +
                      std::to_string(m.Allspline.size()));
        }
      });
}

void registerUimanager(platform::TypeRegistry& r) {
  r.add<Uimanager>("Uimanager").field("Gamepanel", &Uimanager::Gamepanel);
  r.add<Uimanager>("Uimanager").field("Gamewin", &Uimanager::Gamewin);
  r.add<Uimanager>("Uimanager").field("Gamelose", &Uimanager::Gamelose);
  r.add<Uimanager>("Uimanager").field("LevelLabel", &Uimanager::LevelLabel);
}

}  // namespace

void registerFlowTypes() {
  // Registering twice would list every field twice.
  static bool done = false;
  if (done) return;
  done = true;
  platform::TypeRegistry& r = platform::TypeRegistry::global();
  registerGamemanager(r);
  registerLevelManager(r);
  registerUimanager(r);
  r.add<Lowest_Quality_At_Start>("Lowest_Quality_At_Start");
}

}  // namespace game
