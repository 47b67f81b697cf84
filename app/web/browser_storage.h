// The browser's local storage as the web front end uses it: text values by key. Private modes
// and blocked site data make the browser throw on a read or a write; then nothing is kept, and
// the console gets one warning for the whole page, however often storage fails afterwards.
#pragma once

#include <optional>
#include <string>

namespace web {

struct StorageRead {
  std::optional<std::string> value;  // none: the key is missing or storage failed
  bool failed = false;               // the browser refused (threw)
};

[[nodiscard]] StorageRead storageRead(const std::string& key);
// False when the browser refused to keep the value.
bool storageWrite(const std::string& key, const std::string& value);

}  // namespace web
