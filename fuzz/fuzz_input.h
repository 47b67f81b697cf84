// What every fuzz harness does with libFuzzer's bytes: takes them as text, and derives a seed
// from them where a harness needs numbers of its own (so one input always runs the same way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// FNV-1a of the bytes.
inline std::uint64_t seedOf(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace fuzz
