/*
 * Picks the default scene file by probing the current directory first.
 */
#include "app/shared/scene_location.h"

#include <filesystem>

namespace shared {

std::string defaultScenePath() {
  const std::filesystem::path local = std::filesystem::path("assets") / "game.json";
  // With `ec`, a failed lookup reads as false instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(local, ec)) return local.string();
  return std::string(ASSETS_DIR) + "/game.json";
}

}  // namespace shared
