#include "platform/read_file.h"

#include <cstdio>
#include <memory>

namespace platform {

ReadFile readWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return ReadFile::CannotOpen;
  std::string bytes;
  char chunk[16384];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof(chunk), file.get());
    bytes.append(chunk, n);
    if (n < sizeof(chunk)) break;
  }
  // A folder opens on some systems and fails on the first read.
  if (std::ferror(file.get()) != 0) return ReadFile::CannotRead;
  out = std::move(bytes);
  return ReadFile::Done;
}

}  // namespace platform
