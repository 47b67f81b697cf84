#include "platform/json_text.h"

namespace platform {

nlohmann::json parseJsonText(std::string_view text, bool allowExceptions) {
  nlohmann::json result;
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> sax(result, allowExceptions);
  nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
  if (sax.is_errored()) result = nlohmann::json(nlohmann::json::value_t::discarded);
  return result;
}

}  // namespace platform
