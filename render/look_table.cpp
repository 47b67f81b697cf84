/*
 * Flattens the scene's object trees into one map from id to look, and lets spawned copies fall
 * back to the id before their number.
 */
#include "render/look_table.h"

namespace render {

// "a#", "a#1b" and "a" come back whole. The result views the caller's characters, so it must not
// outlive them.
std::string_view descriptionId(std::string_view objectId) noexcept {
  const std::size_t hash = objectId.rfind('#');
  if (hash == std::string_view::npos || hash + 1 == objectId.size()) return objectId;
  for (std::size_t i = hash + 1; i < objectId.size(); ++i) {
    if (objectId[i] < '0' || objectId[i] > '9') return objectId;
  }
  return objectId.substr(0, hash);
}

void LookTable::build(const platform::SceneDescription& scene) {
  looks_.clear();
  for (const auto& d : scene.objects) add(d);
  // Added last, so a template replaces an object's look under the same id.
  for (const auto& d : scene.templates) add(d);
}

void LookTable::add(const platform::ObjectDescription& d) {
  if (!d.look.is_null()) {
    Look look = parseLook(d.look);
    // Falling particles (gravity) count as drawn too: see Look::drawn.
    if (look.drawn()) looks_.insert_or_assign(d.id, look);
  }
  for (const auto& child : d.children) add(child);
}

// The pointer refers into the table and dies with the next build().
const Look* LookTable::find(std::string_view objectId) const {
  auto it = looks_.find(objectId);
  if (it == looks_.end()) {
    const std::string_view base = descriptionId(objectId);
    if (base.size() == objectId.size()) return nullptr;
    it = looks_.find(base);
    if (it == looks_.end()) return nullptr;
  }
  return &it->second;
}

}  // namespace render
