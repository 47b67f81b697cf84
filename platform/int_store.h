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
  // Warnings the store has not said itself, handed over once. StoredInts says them when the game
  // reads or writes, so that they reach the trace as well as the console.
  [[nodiscard]] virtual std::vector<std::string> takeWarnings() { return {}; }
};

class MemoryIntStore final : public IntStore {
 public:
  [[nodiscard]] std::optional<long long> read(std::string_view key) const override;
  bool write(const std::vector<std::pair<std::string, int>>& values) override;

 private:
  std::map<std::string, long long, std::less<>> values_;
};

// A JSON object of integers in a file. A write goes to a temporary file of its own beside it
// (so two games on one file never share one), flushed to disk, then renamed over it, so the file
// is always either the old or the new one; the same text then goes to a last good copy beside
// it (".bak"). On opening:
// - a missing file reads as empty;
// - a path that is no regular file (a folder, a pipe, a device) is refused: it reads as empty,
//   with one warning, and nothing is ever written there;
// - a file that cannot be read as such an object (damaged, unreadable, over 1 MB) reads from its
//   last good copy if that is sound, else as empty, with one warning naming the name the damaged
//   file will be kept under (".corrupt", ".corrupt.1", ...) before the next write replaces it;
// - temporary files left by a game that crashed mid-write are removed.
class FileIntStore final : public IntStore {
 public:
  using Warn = std::function<void(const std::string&)>;
  // Settings files are a few dozen bytes; anything larger than this is not one.
  static constexpr std::size_t kMaxFileSize = 1024 * 1024;

  // Warnings go to `warn` if given, else they wait for takeWarnings().
  explicit FileIntStore(std::string path, Warn warn = {});

  [[nodiscard]] std::optional<long long> read(std::string_view key) const override;
  bool write(const std::vector<std::pair<std::string, int>>& values) override;
  [[nodiscard]] std::vector<std::string> takeWarnings() override;

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  [[nodiscard]] std::string backupPath() const { return path_ + ".bak"; }

 private:
  void loadFile();
  void removeStaleTemporaries() const;
  bool replaceFile(const std::string& target, const std::string& text);
  void say(const std::string& message);
  std::string path_;
  Warn warn_;
  std::vector<std::string> warnings_;
  std::map<std::string, long long, std::less<>> values_;
  std::string moveAsideAs_;  // where the damaged file goes before the next write; empty: nowhere
  bool refused_ = false;     // the path is no regular file: never written
};

// Reads and writes the game's stored integers through a store. A write that the store refuses
// (a full or read-only disk, a browser that keeps nothing) still counts for the rest of the run:
// the values are kept in memory, read back from there and written again with the next write.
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
  // True once a write has failed: progress lives only in memory from then on.
  [[nodiscard]] bool writeFailed() const noexcept { return writeFailed_; }

 private:
  void sayStoreWarnings();
  std::shared_ptr<IntStore> store_;
  Recorder* recorder_;
  Warn warn_;
  std::set<std::string, std::less<>> warned_;
  std::map<std::string, int, std::less<>> unsaved_;  // written but refused by the store
  bool writeFailed_ = false;
};

}  // namespace platform
