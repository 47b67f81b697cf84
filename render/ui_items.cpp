/*
 * Keeps a flat list of the world's objects that carry a view, label, button or UI element, each
 * with its parsed look and the index of the view that animates it. A refresh rebuilds the whole
 * list when the scene, the object count or a listed object's life has changed, and otherwise
 * leaves it alone. Looks come from the scene description and are matched to live objects by id.
 */
#include "render/ui_items.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/game_object.h"
#include "platform/scene_description.h"
#include "platform/ui_element.h"
#include "platform/views.h"

namespace render {

namespace {

// Writes to out only when the whole array is valid, so a bad colour leaves the caller's default.
// Three numbers get alpha 1: [2, 0.5, 0] becomes (1, 0.5, 0, 1).
bool readColor(const nlohmann::json& j, glm::vec4& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  glm::vec4 c{1.0f};
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    c[static_cast<int>(i)] = std::clamp(j[i].get<float>(), 0.0f, 1.0f);
  }
  out = c;
  return true;
}

void collectLooks(const std::vector<platform::ObjectDescription>& objects,
                  std::unordered_map<std::string, const nlohmann::json*>& out) {
  for (const auto& o : objects) {
    // Emplace keeps the first look found for an id, parents before their children. The map points
    // into the description, which must outlive it.
    if (o.look.is_object()) out.emplace(o.id, &o.look);
    collectLooks(o.children, out);
  }
}

}  // namespace

// Starts from the defaults and replaces only fields that are present and well formed; an unknown
// shape name changes nothing.
UiLook parseUiLook(const nlohmann::json& look) {
  UiLook l;
  if (!look.is_object()) return l;
  if (auto shape = look.find("shape"); shape != look.end() && shape->is_string()) {
    const auto& name = shape->get_ref<const std::string&>();
    if (name == "panel") l.shape = UiLookShape::Panel;
    if (name == "button") l.shape = UiLookShape::Button;
    if (name == "ring") l.shape = UiLookShape::Ring;
  }
  if (auto color = look.find("color"); color != look.end()) readColor(*color, l.color);
  // The rectangle is taken whole or not at all; one entry that is not a number leaves the default.
  if (auto rect = look.find("rect");
      rect != look.end() && rect->is_array() && rect->size() == 4 &&
      std::all_of(rect->begin(), rect->end(), [](const auto& v) { return v.is_number(); })) {
    l.rect = glm::vec4((*rect)[0].get<float>(), (*rect)[1].get<float>(), (*rect)[2].get<float>(),
                       (*rect)[3].get<float>());
  }
  return l;
}

void UiItems::refresh(const platform::World& world) {
  if (stale(world)) gather(world);
}

bool UiItems::stale(const platform::World& world) const {
  if (!gathered_ || scene_ != world.scene() || objectCount_ != world.objects().size()) return true;
  // A reload recreates every object; the old ones are gone even if the count is the same.
  return std::any_of(items_.begin(), items_.end(), [](const UiItem& item) {
    // The owner is tested first because item.object is a raw pointer, which may be followed only
    // while the object lives.
    return item.owner.expired() || item.object->removed();
  });
}

void UiItems::gather(const platform::World& world) {
  gathered_ = true;
  scene_ = world.scene();
  // The scene and the count are what stale compares next time, and the count covers all objects,
  // not just the listed ones.
  objectCount_ = world.objects().size();
  items_.clear();

  std::unordered_map<std::string, const nlohmann::json*> looks;
  if (scene_ != nullptr) collectLooks(scene_->objects, looks);

  std::unordered_map<const platform::GameObject*, int> indexOf;
  for (const auto& object : world.objects()) {
    UiItem item;
    item.view = object->getComponent<platform::View>();
    item.label = object->getComponent<platform::Label>();
    item.button = object->getComponent<platform::Button>();
    item.element = object->getComponent<platform::UiElement>();
    if (item.view == nullptr && item.label == nullptr && item.button == nullptr &&
        item.element == nullptr) {
      continue;
    }
    item.owner = object;
    item.object = object.get();
    if (auto look = looks.find(object->id()); look != looks.end()) {
      item.look = parseUiLook(*look->second);
    }
    // Taken before the push, the size is the index this item is about to get.
    indexOf.emplace(object.get(), static_cast<int>(items_.size()));
    items_.push_back(std::move(item));
  }
  // A second pass, since a parent may come later in the world's list than its child. The walk
  // starts at the object itself, so a view is animated by itself, and the nearest view wins: a
  // label in a button in a view passes the button and takes the view's index. With no view above,
  // animatedBy keeps its default.
  for (auto& item : items_) {
    for (const platform::GameObject* o = item.object; o != nullptr; o = o->parent()) {
      auto found = indexOf.find(o);
      if (found != indexOf.end() && items_[static_cast<std::size_t>(found->second)].view) {
        item.animatedBy = found->second;
        break;
      }
    }
  }
}

}  // namespace render
