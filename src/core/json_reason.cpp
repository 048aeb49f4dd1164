/*
 * Reads only the first JSON value of a service answer, and fails with a decode error "EOF" on
 * blank text.
 */
#include "core/json_reason.hpp"

#include "text/json_parse.hpp"

namespace monitoring::core {

Result<nlohmann::json> ReadFirstJSONValue(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Fail("EOF", ErrorKind::Decode);
  return text::ParseJSON(text, {.firstValueOnly = true});
}

}  // namespace monitoring::core
