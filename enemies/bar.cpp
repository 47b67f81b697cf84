#include "enemies/bar.h"

#include "platform/dissolve.h"

namespace game {

void Bar::describeFields(platform::StructBuilder<Bar>& b) {
  b.field("Body", &Bar::Body);
  b.field("Insect", &Bar::Insect);
  // The zone dissolves through the activator on this object, so a mesh without one is refused.
  b.field("mfxActivator", &Bar::mfxActivator)
      .check(
          [](const platform::Ref<platform::GameObject>& mesh) -> std::optional<std::string> {
            if (mesh && mesh->getComponent<platform::DissolveActivator>() != nullptr) {
              return std::nullopt;
            }
            return "refers to \"" + (mesh ? mesh->id() : std::string()) +
                   "\", which has no DissolveActivator";
          },
          &Bar::mfxActivator);
}

}  // namespace game
