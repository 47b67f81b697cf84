// The web build's file reading: the assets come from the pack the page downloaded
// (web/asset_loader.js) instead of a file system, which the page's code then does without.
// Paths under /assets name the pack's files; nothing else exists.
#include <emscripten/emscripten.h>

#include <string_view>

#include "app/web/web_game.h"
#include "platform/read_file.h"

namespace {

// JavaScript inside, which clang-format would break as C++.
// clang-format off
EM_JS(int, js_asset_size, (const char* name), {
  const file = insectAssets && insectAssets.get(UTF8ToString(name));
  return file ? file.length : -1;
});

EM_JS(void, js_asset_copy, (const char* name, char* out), {
  HEAPU8.set(insectAssets.get(UTF8ToString(name)), out);
});
// clang-format on

}  // namespace

namespace platform {

ReadFile readWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const std::string prefix = std::string(web::kAssetsDir) + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return ReadFile::CannotOpen;
  const std::string name = path.substr(prefix.size());
  const int size = js_asset_size(name.c_str());
  if (size < 0) return ReadFile::CannotOpen;
  out.resize(static_cast<std::size_t>(size));
  if (size > 0) js_asset_copy(name.c_str(), out.data());
  return ReadFile::Done;
}

}  // namespace platform
