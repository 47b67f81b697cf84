// Uimanager: publishes itself for the game state controller and writes the level label, which
// counts the completed levels from 1 whatever level of the tables is played.
#include "flow/uimanager.h"

#include <string>

#include "flow/vocabulary.h"
#include "platform/world.h"

namespace game {

void Uimanager::awake() {
  Uimanagerscript = gameObject().getComponentRef<Uimanager>();
}

void Uimanager::start() {
  // Widened so the largest stored count still gets its successor.
  const long long shown = static_cast<long long>(world().storedInts().get(keys::kLevel)) + 1;
  if (platform::Label* label = LevelLabel.get()) label->setText("Level" + std::to_string(shown));
}

}  // namespace game
