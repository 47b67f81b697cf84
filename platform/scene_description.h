// SceneDescription: a scene file read and checked: its objects and templates as plain data, from
// which a world creates live objects (at load, at every reload, and for every spawn).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace platform {

struct TypeInfo;

struct ComponentDescription {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  nlohmann::json fields;
};

struct ObjectDescription {
  std::string id;
  std::string name;
  std::string tag;
  bool active = true;
  Vec3 position{0.0f};
  Quat rotation = identityRotation();
  Vec3 scale{1.0f};
  nlohmann::json look;  // how it is drawn; null when it is not drawn
  std::vector<ComponentDescription> components;
  std::vector<ObjectDescription> children;
};

struct SceneDescription {
  std::string file;
  std::vector<ObjectDescription> objects;
  std::vector<ObjectDescription> templates;

  [[nodiscard]] const ObjectDescription* findTemplate(std::string_view id) const;
};

// A scene file that cannot be used: one message per problem (file, object, component, field,
// what was expected).
class SceneError : public std::runtime_error {
 public:
  explicit SceneError(std::vector<std::string> problems);
  [[nodiscard]] const std::vector<std::string>& problems() const noexcept { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// Reads and checks a scene; throws SceneError listing every problem found.
std::shared_ptr<const SceneDescription> parseScene(std::string_view text, const std::string& file);
std::shared_ptr<const SceneDescription> loadSceneFile(const std::string& path);

}  // namespace platform
