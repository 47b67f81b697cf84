// The stored integers of the web page, kept in the browser's local storage as one JSON object
// under one key, so that the keys written together land in one write. Where storage is
// unavailable the values live in memory for as long as the page is open.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/int_store.h"

namespace web {

inline constexpr const char* kStoredIntsKey = "insectrunner.storedInts";

class LocalStorageIntStore final : public platform::IntStore {
 public:
  using Warn = std::function<void(const std::string&)>;
  // Reads the stored object once; a value that is not an object of integers reads as empty,
  // with one warning, and is replaced by the next write. Warnings go to `warn` if given, else
  // they wait for takeWarnings() (so that they reach the trace).
  explicit LocalStorageIntStore(std::string storageKey, Warn warn = {});

  [[nodiscard]] std::optional<long long> read(std::string_view key) const override;
  // The values always land in memory; false when the browser refused to keep them.
  bool write(const std::vector<std::pair<std::string, int>>& values) override;
  [[nodiscard]] std::vector<std::string> takeWarnings() override;

 private:
  void say(const std::string& message);
  std::string storageKey_;
  Warn warn_;
  std::vector<std::string> warnings_;
  std::map<std::string, long long, std::less<>> values_;
};

}  // namespace web
