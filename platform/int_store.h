// Stored integers: the game's persistent settings, addressed by key. A missing key reads 0.
// IntStore is where they live (memory, a settings file, a browser's storage); StoredInts is what
// the game calls, and records every write.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Recorder;

class IntStore {
 public:
  virtual ~IntStore() = default;
  // The stored value, if the key is there.
  [[nodiscard]] virtual std::optional<long long> read(std::string_view key) const = 0;
  // Writes all pairs together: either all of them land or none does.
  virtual bool write(const std::vector<std::pair<std::string, int>>& values) = 0;
};

class MemoryIntStore final : public IntStore {
 public:
  [[nodiscard]] std::optional<long long> read(std::string_view key) const override;
  bool write(const std::vector<std::pair<std::string, int>>& values) override;

 private:
  std::map<std::string, long long, std::less<>> values_;
};

// A JSON object of integers in a file. Writes go to a temporary file beside it, flushed to disk,
// then renamed over it, so the file is always either the old or the new one. A file that cannot
// be read as such an object reads as empty, with one warning, and is kept under another name
// (".corrupt", then ".corrupt.1", ...) before the next write replaces it.
class FileIntStore final : public IntStore {
 public:
  using Warn = std::function<void(const std::string&)>;
  FileIntStore(std::string path, Warn warn);

  [[nodiscard]] std::optional<long long> read(std::string_view key) const override;
  bool write(const std::vector<std::pair<std::string, int>>& values) override;

  [[nodiscard]] const std::string& path() const noexcept { return path_; }

 private:
  void loadFile();
  std::string path_;
  Warn warn_;
  std::map<std::string, long long, std::less<>> values_;
  bool moveAsideBeforeWrite_ = false;
};

class StoredInts {
 public:
  using Warn = std::function<void(const std::string&)>;
  StoredInts(std::shared_ptr<IntStore> store, Recorder& recorder, Warn warn);

  // The stored value; 0 when missing. A value below 0 or out of range (a damaged or hand-edited
  // file) is taken as 0, with one warning per key.
  [[nodiscard]] int get(std::string_view key);
  void set(const std::string& key, int value);
  // Several keys in one write (recorded in order).
  void setMany(const std::vector<std::pair<std::string, int>>& values);

  [[nodiscard]] IntStore& store() noexcept { return *store_; }

 private:
  std::shared_ptr<IntStore> store_;
  Recorder* recorder_;
  Warn warn_;
  std::set<std::string, std::less<>> warned_;
};

}  // namespace platform
