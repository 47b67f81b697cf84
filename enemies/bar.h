// Bar: what makes up one of an enemy's body zones: its body pieces, the insects shown eating it,
// and the mesh whose object carries the zone's dissolve.
#pragma once

#include <vector>

#include "platform/ref.h"
#include "platform/type_registry.h"

namespace game {

struct Bar {
  std::vector<platform::Ref<platform::GameObject>> Body;
  std::vector<platform::Ref<platform::GameObject>> Insect;
  // The zone's mesh object; it carries the zone's DissolveActivator.
  platform::Ref<platform::GameObject> mfxActivator;

  static void describeFields(platform::StructBuilder<Bar>& b);
};

}  // namespace game
