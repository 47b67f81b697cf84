#include "render/model_library.h"

#include <cstdio>

namespace render {

std::size_t ModelLibrary::load(const std::string& file, bool character) {
  for (std::size_t i = 0; i < models_.size(); ++i) {
    if (models_[i]->file != file) continue;
    // Asked for as a character after being read as a prop: check what a character needs.
    ModelAsset& m = *models_[i];
    if (character && m.usable()) {
      const std::string missing = platform::missingCharacterParts(m.data);
      if (!missing.empty()) m.error = m.file + ": " + missing;
      if (!m.usable() && warn_) warn_(m.error);
    }
    return i;
  }
  auto asset = std::make_unique<ModelAsset>();
  asset->file = file;
  const std::string path = assetsDir_.empty() ? file : assetsDir_ + "/" + file;
  if (platform::readModelFile(path, asset->data, &asset->error) && character) {
    const std::string missing = platform::missingCharacterParts(asset->data);
    if (!missing.empty()) asset->error = path + ": " + missing;
  }
  if (!asset->usable()) {
    asset->data = platform::ModelData{};
    const std::string message = "model not drawn: " + asset->error;
    if (warn_) {
      warn_(message);
    } else {
      std::fprintf(stderr, "warning: %s\n", message.c_str());
    }
  }
  models_.push_back(std::move(asset));
  return models_.size() - 1;
}

}  // namespace render
