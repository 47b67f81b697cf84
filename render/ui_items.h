// UiItems: the objects of a world that the user-interface pass draws (views, labels, controls and
// screen-placed elements), in the order they were created, each with its look from the scene file.
// The list is gathered again only when the world's objects change (a load, a spawn, a destroy),
// so a steady frame walks a short list and allocates nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"
#include "platform/world.h"

namespace platform {
class View;
class Label;
class Button;
class UiElement;
}  // namespace platform

namespace render {

enum class UiLookShape { None, Panel, Button, Ring };

// How the scene file says a user-interface object looks: {"shape": "panel" | "button" | "ring",
// "color": [r, g, b, a], "rect": [x, y, width, height] in reference pixels (panels; none: the
// whole screen)}. Missing or malformed keys keep the defaults.
struct UiLook {
  UiLookShape shape = UiLookShape::None;
  glm::vec4 color{1.0f};
  std::optional<glm::vec4> rect;
};

[[nodiscard]] UiLook parseUiLook(const nlohmann::json& look);

struct UiItem {
  std::weak_ptr<platform::GameObject> owner;  // tells when the object has left the world
  platform::GameObject* object = nullptr;
  const platform::View* view = nullptr;
  const platform::Label* label = nullptr;
  const platform::Button* button = nullptr;
  const platform::UiElement* element = nullptr;
  UiLook look;
  // The item whose view (this one's or its nearest ancestor's) animates this one; -1 for none.
  int animatedBy = -1;
};

class UiItems {
 public:
  // Brings the list up to date with the world.
  void refresh(const platform::World& world);
  [[nodiscard]] const std::vector<UiItem>& items() const noexcept { return items_; }

 private:
  [[nodiscard]] bool stale(const platform::World& world) const;
  void gather(const platform::World& world);

  const platform::SceneDescription* scene_ = nullptr;
  std::size_t objectCount_ = 0;
  bool gathered_ = false;
  std::vector<UiItem> items_;
};

}  // namespace render
