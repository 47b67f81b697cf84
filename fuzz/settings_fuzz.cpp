// Fuzzes the settings reader: any bytes as the settings file read as stored integers (or as 0
// with a warning), never a crash. Only the reading side: nothing is written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/int_store.h"
#include "platform/recorder.h"

namespace {

// In a folder of its own: the reader may look at the files beside the settings file.
const std::string& settingsPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/insect-settings-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    static const std::string kept = folder;
    std::atexit([] { std::filesystem::remove_all(kept); });
    return kept + "/settings.json";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(settingsPath(), std::ios::binary | std::ios::trunc);
    out << fuzz::text(data, size);
  }
  auto store = std::make_shared<platform::FileIntStore>(settingsPath(), [](const std::string&) {});
  platform::Recorder recorder;
  platform::StoredInts stored(store, recorder, [](const std::string&) {});
  for (const char* key : {"Level", "Leveltrash", ""}) {
    // What the game is given is never below 0, whatever the file says.
    if (stored.get(key) < 0) __builtin_trap();
  }
  return 0;
}
