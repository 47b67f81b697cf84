#include "app/shared/option_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace shared {

namespace {

bool decimalShape(std::string_view text) {
  // digits [. digits] [e [-+] digits], after an optional '-'; at least one digit before the 'e'.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The length of the valid UTF-8 sequence of printable text starting at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b >= 0x20 && b < 0x7f) return 1;
  std::size_t n = 0;
  unsigned low = 0x80;
  unsigned high = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b == 0xe0) low = 0xa0;   // no overlong forms
    if (b == 0xed) high = 0x9f;  // no surrogates
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b == 0xf0) low = 0x90;
    if (b == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
  }
  // C1 control characters (U+0080 to U+009F) are not text either.
  if (b == 0xc2 && byte(i + 1) < 0xa0) return 0;
  return n;
}

}  // namespace

bool parseDecimal(std::string_view text, double& out) {
  if (!decimalShape(text)) return false;
  // strtod, not from_chars: not every standard library has the floating-point from_chars, and
  // the shape check above leaves strtod no locale-dependent text to read.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
  // Too small for a normal double (C libraries differ on which of these they call a range
  // error, so the test is on the value): refused, as too large ones are.
  if (value != 0.0 && std::fabs(value) < std::numeric_limits<double>::min()) return false;
  if (value == 0.0) {
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    if (mantissa.find_first_of("123456789") != std::string_view::npos) return false;
  }
  out = value;
  return true;
}

std::string quoted(std::string_view s) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8Length(s, i);
    if (n == 0) {
      const auto b = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xf];
      ++i;
      continue;
    }
    if (n == 1 && (s[i] == '"' || s[i] == '\\')) out += '\\';
    out.append(s.substr(i, n));
    i += n;
  }
  return out + "\"";
}

}  // namespace shared
