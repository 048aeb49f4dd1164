#include "core/json_reason.hpp"
#include "text/json_parse.hpp"


namespace monitoring::core {

std::string JSONFailureReason(const std::exception& failure) {
  std::string reason = failure.what();
  if (reason.starts_with("[json.exception.")) {
    if (auto close = reason.find("] "); close != std::string::npos) reason.erase(0, close + 2);
  }
  return reason;
}

Result<nlohmann::json> ReadFirstJSONValue(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Fail("EOF", ErrorKind::Decode);
  return text::ParseJSON(text, {.firstValueOnly = true});
}

}  // namespace monitoring::core
