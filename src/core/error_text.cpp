// The error text of a service's error body.
#include "core/base_service.hpp"
#include "http/unexpected_answer.hpp"

namespace monitoring::core {
namespace {

// The first entry's message when "errors" reads as a list of records with a
// text "message"; nullopt when it does not read that way or has no entry.
// An empty list continues with the next key: it has no first entry whose
// text could be shown, and the other keys may still explain the failure.
std::optional<std::string> FirstErrorsMessage(const nlohmann::json& errors) {
  if (!errors.is_array()) return std::nullopt;
  for (const auto& entry : errors) {
    if (entry.is_null()) continue;
    if (!entry.is_object()) return std::nullopt;
    auto message = entry.find("message");
    if (message != entry.end() && !message->is_null() && !message->is_string()) return std::nullopt;
  }
  if (errors.empty()) return std::nullopt;
  const auto& first = errors.front();
  if (first.is_object()) {
    auto message = first.find("message");
    if (message != first.end() && message->is_string()) return message->get<std::string>();
  }
  return std::string();
}

std::optional<std::string> TextUnder(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  if (it != body.end() && it->is_string()) return it->get<std::string>();
  return std::nullopt;
}

}  // namespace

std::string ErrorTextOf(const nlohmann::json& body, int statusCode) {
  if (body.is_object()) {
    if (auto errors = body.find("errors"); errors != body.end()) {
      if (auto message = FirstErrorsMessage(*errors)) return *message;
    }
    for (const char* key : {"error", "message", "errorMessage"}) {
      if (auto text = TextUnder(body, key)) return *text;
    }
  }
  return http::StatusLine(statusCode);
}

}  // namespace monitoring::core
