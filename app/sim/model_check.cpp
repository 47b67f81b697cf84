/*
 * Walks the scene's objects and templates down through their children and collects error lines for
 * the models their looks name. modelErrors uses one ModelChecker for the whole scene, so a file
 * named by many looks is read once. On the way down, object() hands each child the nearest usable
 * character model above it, and a child's "part" is looked up among that model's joints.
 */
#include "app/sim/model_check.h"

#include <map>
#include <memory>

#include "platform/model_file.h"
#include "platform/type_registry.h"

namespace sim {

namespace {

// The outcome of reading one file; an empty error is taken to mean that the model can be used.
struct Read {
  platform::ModelData model;
  std::string error;
};

class ModelChecker {
 public:
  ModelChecker(const platform::SceneDescription& scene, std::string assetsDir)
      : scene_(scene), assetsDir_(std::move(assetsDir)) {}

  // `above` is null when no ancestor has a usable character model, and then a "part" goes
  // unchecked. `aboveFile` is only there to name that model in a message.
  void object(const platform::ObjectDescription& d, const platform::ModelData* above,
              const std::string& aboveFile, std::vector<std::string>& out) {
    const platform::ModelData* model = above;
    std::string modelFile = aboveFile;
    if (d.look.is_object()) {
      const bool character = hasAnimator(d);
      if (const std::string file = text(d.look, "model"); !file.empty()) {
        const Read& r = read(file);
        if (!r.error.empty()) {
          out.push_back(line(d, "look \"model\": " + r.error));
        } else if (character) {
          const std::string missing = platform::missingCharacterParts(r.model);
          if (!missing.empty()) {
            out.push_back(line(d, "look \"model\": " + path(file) + ": " + missing +
                                      " (a character's model needs every joint and clip the "
                                      "game plays; see docs/models.md)"));
          } else {
            // Only a complete character model takes over for the children. After a failed read or
            // a missing joint they keep the one from above.
            model = &r.model;
            modelFile = file;
          }
        }
      }
      if (const std::string file = text(d.look, "particleModel"); !file.empty()) {
        const Read& r = read(file);
        if (!r.error.empty()) out.push_back(line(d, "look \"particleModel\": " + r.error));
      }
      // Looked up in `above`, not `model`: the part belongs to an ancestor's model even when this
      // object names its own.
      if (const std::string part = text(d.look, "part");
          !part.empty() && above != nullptr && above->jointIndex(part) < 0) {
        out.push_back(
            line(d, "look \"part\": " + path(aboveFile) + " has no joint \"" + part + "\""));
      }
    }
    for (const auto& child : d.children) object(child, model, modelFile, out);
  }

 private:
  static bool hasAnimator(const platform::ObjectDescription& d) {
    for (const auto& c : d.components) {
      if (c.type != nullptr && c.type->name == "Animator") return true;
    }
    return false;
  }
  static std::string text(const nlohmann::json& look, const char* key) {
    // A missing key and a value that is not a string both give an empty text, which object() takes
    // as nothing named.
    auto it = look.find(key);
    return it != look.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  [[nodiscard]] std::string path(const std::string& file) const {
    return assetsDir_.empty() ? file : assetsDir_ + "/" + file;
  }
  const Read& read(const std::string& file) {
    auto it = reads_.find(file);
    if (it != reads_.end()) return *it->second;
    auto r = std::make_unique<Read>();
    // Whatever a failed read left in the model is dropped. The error is cached with it, so each
    // object naming the file reports it without a second read.
    if (!platform::readModelFile(path(file), r->model, &r->error)) r->model = {};
    return *reads_.emplace(file, std::move(r)).first->second;
  }
  [[nodiscard]] std::string line(const platform::ObjectDescription& d,
                                 const std::string& what) const {
    return "error: " + scene_.file + ": object \"" + d.id + "\": " + what;
  }

  const platform::SceneDescription& scene_;
  std::string assetsDir_;
  // Entries are never removed or moved, so the model pointers handed down the tree stay valid
  // while other files are added.
  std::map<std::string, std::unique_ptr<Read>> reads_;
};

}  // namespace

std::vector<std::string> modelErrors(const platform::SceneDescription& scene,
                                     const std::string& assetsDir) {
  std::vector<std::string> out;
  ModelChecker checker(scene, assetsDir);
  for (const auto& d : scene.objects) checker.object(d, nullptr, {}, out);
  for (const auto& d : scene.templates) checker.object(d, nullptr, {}, out);
  return out;
}

}  // namespace sim
