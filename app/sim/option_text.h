// Reading command-line values as text: whole numbers in plain decimal digits, and quoting a
// value back in an error message. Shared by the simulator's and the window's command lines.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace sim {

// A whole number written in decimal digits only (no sign, no spaces, no suffix).
template <class Int>
bool parseWhole(std::string_view text, Int& out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

inline std::string quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace sim
