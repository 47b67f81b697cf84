// Parsing JSON text into a value, with one parser for the whole program: nlohmann's parse()
// builds its callback variant beside the plain one, and each kind of input is another copy.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// The value of `text`. With `allowExceptions` a syntax error throws nlohmann's parse_error (its
// byte position as parse() gives it); without, the answer is a discarded value.
[[nodiscard]] nlohmann::json parseJsonText(std::string_view text, bool allowExceptions);

}  // namespace platform
