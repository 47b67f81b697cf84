// LookTable: every 3D look of a scene description by object id, so that a live object finds how
// it is drawn. Spawned copies carry "#n" after their template object's id and share its look.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/scene_description.h"
#include "render/look.h"

namespace render {

// The id of the description an object was made from: "bullet#12" -> "bullet"; an id without a
// "#<digits>" ending is its own.
[[nodiscard]] std::string_view descriptionId(std::string_view objectId) noexcept;

class LookTable {
 public:
  // Objects and templates with all their children; looks drawn by the user-interface pass and
  // objects without a look are left out.
  void build(const platform::SceneDescription& scene);
  // The look of a live object by its id (exact first, then without its spawn number); null when
  // it has no 3D look.
  [[nodiscard]] const Look* find(std::string_view objectId) const;
  [[nodiscard]] std::size_t size() const noexcept { return looks_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  void add(const platform::ObjectDescription& d);
  std::unordered_map<std::string, Look, Hash, std::equal_to<>> looks_;
};

}  // namespace render
