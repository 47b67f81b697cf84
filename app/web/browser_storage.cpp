#include "app/web/browser_storage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace {

bool warned = false;

// The warning names what the browser said, so a user can tell private mode from a full disk.
// JavaScript inside, which clang-format would break as C++.
// clang-format off
EM_JS(char*, js_storage_read, (const char* key, int* failed, int warn), {
  try {
    const value = window.localStorage.getItem(UTF8ToString(key));
    if (value === null) return 0;
    const size = lengthBytesUTF8(value) + 1;
    const text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
  } catch (e) {
    HEAP32[failed >> 2] = 1;
    if (warn) {
      console.warn("insect-runner: the browser's local storage cannot be read (" + e +
                   "); progress is kept only until the page closes");
    }
    return 0;
  }
});
// clang-format on

// JavaScript inside, which clang-format would break as C++.
// clang-format off
EM_JS(int, js_storage_write, (const char* key, const char* value, int warn), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    if (warn) {
      console.warn("insect-runner: the browser's local storage refuses to keep progress (" + e +
                   "); it is kept only until the page closes");
    }
    return 0;
  }
});
// clang-format on

}  // namespace

namespace web {

StorageRead storageRead(const std::string& key) {
  int failed = 0;
  char* text = js_storage_read(key.c_str(), &failed, warned ? 0 : 1);
  StorageRead result;
  result.failed = failed != 0;
  warned = warned || result.failed;
  if (text != nullptr) {
    result.value = std::string(text);
    std::free(text);
  }
  return result;
}

bool storageWrite(const std::string& key, const std::string& value) {
  const bool ok = js_storage_write(key.c_str(), value.c_str(), warned ? 0 : 1) != 0;
  warned = warned || !ok;
  return ok;
}

}  // namespace web
