#pragma once
// The response a failed call's Error carries (null when none arrived): as
// the payload itself, or inside an unexpected answer's description.

#include <any>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "core/detailed_response.hpp"
#include "http/unexpected_answer.hpp"

namespace monitoring::core {

inline std::shared_ptr<DetailedResponse> ResponseOf(const Error& error) {

  if (const auto* response = std::any_cast<std::shared_ptr<DetailedResponse>>(&error.payload)) return *response;
  if (const auto* answer = http::AsUnexpectedAnswer(error)) {
    if (const auto* response = std::any_cast<std::shared_ptr<DetailedResponse>>(&answer->response)) return *response;
  }
  return nullptr;
}

// The decoded body when it is a JSON object.
inline std::optional<nlohmann::json> ResultAsMap(const DetailedResponse& response) {
  if (const auto* json = std::any_cast<nlohmann::json>(&response.Result); json && json->is_object()) return *json;
  return std::nullopt;
}

}  // namespace monitoring::core
