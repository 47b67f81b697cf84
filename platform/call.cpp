#include "platform/call.h"

#include "platform/world.h"

namespace platform {

void Call::invoke() const {
  GameObject* o = target.get();
  if (o == nullptr || o->removed() || method == nullptr) return;
  Component* c = o->findComponent(*type);
  if (c == nullptr) return;
  o->world().recorder().record("call", o->id(), [&] { return nlohmann::json{{"call", text}}; });
  method->call(*c, arg);
}

std::optional<std::string> FieldTraits<Call>::load(Call& out, const nlohmann::json& j,
                                                   LoadContext& ctx) {
  if (!j.is_object() || !j.contains("object") || !j.contains("call")) {
    return "expected {\"object\": id, \"call\": \"Type.method\"}, got " + describeJson(j);
  }
  const auto& obj = j["object"];
  const auto& call = j["call"];
  if (!obj.is_string()) return "\"object\": expected an object id, got " + describeJson(obj);
  if (!call.is_string()) return "\"call\": expected \"Type.method\", got " + describeJson(call);
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "object" && it.key() != "call" && it.key() != "arg") {
      return "unknown key \"" + it.key() + "\" (known keys: object call arg)";
    }
  }
  const std::string text = call.get<std::string>();
  const auto dot = text.find('.');
  if (dot == std::string::npos) return "\"call\": expected \"Type.method\", got \"" + text + "\"";
  const TypeInfo* type = TypeRegistry::global().find(text.substr(0, dot));
  if (type == nullptr) return "\"call\": unknown component type \"" + text.substr(0, dot) + "\"";
  const MethodInfo* method = type->findMethod(text.substr(dot + 1));
  if (method == nullptr) {
    std::string known;
    for (const auto& m : type->methods) known += " " + m.name;
    return "\"call\": " + type->name + " has no method \"" + text.substr(dot + 1) +
           "\" that the scene may call (it has:" + (known.empty() ? " none" : known) + ")";
  }
  GameObject* target = ctx.findObject(obj.get<std::string>());
  if (target == nullptr) {
    return "\"object\": refers to \"" + obj.get<std::string>() + "\", which is no object id";
  }
  if (target->findComponent(*type) == nullptr) {
    return "\"object\": \"" + obj.get<std::string>() + "\" has no " + type->name;
  }
  CallArg arg;
  auto a = j.find("arg");
  switch (method->arg) {
    case ArgKind::None:
      if (a != j.end()) return "\"arg\": " + text + " takes no argument";
      break;
    case ArgKind::Bool:
      if (a == j.end() || !a->is_boolean()) return "\"arg\": " + text + " needs true or false";
      arg = a->get<bool>();
      break;
    case ArgKind::Int:
      if (a == j.end() || !a->is_number_integer()) {
        return "\"arg\": " + text + " needs a whole number";
      }
      arg = a->get<int>();
      break;
    case ArgKind::Float:
      if (a == j.end() || !a->is_number()) return "\"arg\": " + text + " needs a number";
      arg = a->get<float>();
      break;
    case ArgKind::String:
      if (a == j.end() || !a->is_string()) return "\"arg\": " + text + " needs a text";
      arg = a->get<std::string>();
      break;
  }
  out.target = target->ref();
  out.type = type;
  out.method = method;
  out.arg = std::move(arg);
  out.text = text;
  return std::nullopt;
}

}  // namespace platform
