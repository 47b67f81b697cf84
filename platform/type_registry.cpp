#include "platform/type_registry.h"

namespace platform {

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Bool:
      return "true or false";
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::String:
      return "a text";
  }
  return "?";
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::entry(std::string name, std::type_index type) {
  for (auto& t : types_) {
    if (t->type == type) return *t;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->type = type;
  types_.push_back(std::move(info));
  return *types_.back();
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  for (const auto& t : types_) {
    if (t->name == name) return t.get();
  }
  return nullptr;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  for (const auto& t : types_) {
    if (t->type == type) return t.get();
  }
  return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& t : types_) out.push_back(t.get());
  return out;
}

std::string typeNameOf(std::type_index type) {
  const TypeInfo* t = TypeRegistry::global().find(type);
  return t != nullptr ? t->name : std::string("component");
}

}  // namespace platform
