// Call: a method call by name that the scene wires (a control's press, an animation event, a
// trigger): the object, the component type and method, and its argument.
//   {"object": "levels", "call": "LevelManager.Loadlevel", "arg": false}
#pragma once

#include <string>

#include "platform/field_traits.h"
#include "platform/type_registry.h"

namespace platform {

struct Call {
  Ref<GameObject> target;
  const TypeInfo* type = nullptr;
  const MethodInfo* method = nullptr;
  CallArg arg;
  std::string text;  // "Type.method", for traces

  // Calls the method on the target's component; does nothing once the target is gone.
  void invoke() const;
};

template <>
struct FieldTraits<Call> {
  static std::optional<std::string> load(Call& out, const nlohmann::json& j, LoadContext& ctx);
};

}  // namespace platform
