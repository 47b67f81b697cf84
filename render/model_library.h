// ModelLibrary: the model files a scene's looks name, each read once (platform/model_file.h) and
// kept by index for the frame builder and the GPU copies. A file that cannot be used is reported
// once, on the warning stream, and drawn as its look's shape instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/model_file.h"

namespace render {

struct ModelAsset {
  std::string file;  // as the look names it
  platform::ModelData data;
  std::string error;  // empty when the model can be drawn
  [[nodiscard]] bool usable() const noexcept { return error.empty(); }
};

class ModelLibrary {
 public:
  void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
  // Where messages go; standard error by default.
  void setWarn(std::function<void(const std::string&)> warn) { warn_ = std::move(warn); }

  // The index of the model `file` (relative to the assets folder), read now if it is new; a
  // character model must also have every joint and clip the game uses.
  std::size_t load(const std::string& file, bool character);
  [[nodiscard]] const ModelAsset& at(std::size_t index) const { return *models_[index]; }
  [[nodiscard]] std::size_t size() const noexcept { return models_.size(); }
  // Changes whenever a model is added.
  [[nodiscard]] std::uint64_t version() const noexcept { return models_.size(); }

 private:
  std::string assetsDir_;
  std::function<void(const std::string&)> warn_;
  std::vector<std::unique_ptr<ModelAsset>> models_;
};

}  // namespace render
