// Reading a whole file into memory with the C library's stdio, which the web build already
// links: the C++ streams would bring their locale machinery into the page's code.
#pragma once

#include <string>

namespace platform {

enum class ReadFile { Done, CannotOpen, CannotRead };

// Fills `out` with the file's bytes; `out` is left empty unless the whole file was read.
[[nodiscard]] ReadFile readWholeFile(const std::string& path, std::string& out);

}  // namespace platform
