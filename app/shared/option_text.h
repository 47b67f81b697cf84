// Reading command-line and script values as text: whole numbers in plain decimal digits, decimal
// numbers, and quoting a value back in an error message. Shared by every front end's command
// line and by input scripts.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace shared {

// A whole number written in decimal digits only (no sign, no spaces, no suffix).
template <class Int>
bool parseWhole(std::string_view text, Int& out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A finite decimal number as a person writes one: "1", "-0.25", ".5", "1e1". No sign "+", no
// spaces, no hexadecimal, no "inf" or "nan"; nothing too large or too small for a double.
// Every build reads the same text as the same bits (correctly rounded, whatever the locale).
bool parseDecimal(std::string_view text, double& out);

// The value in double quotes, with every byte that is not printable text (control bytes, bytes
// of no valid UTF-8 sequence) written as \xNN, and quotes and backslashes escaped, so a binary
// file's bytes never reach a terminal.
std::string quoted(std::string_view s);

}  // namespace shared
