#pragma once
// Reasons of JSON reader failures as short texts for error messages.

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::core {

// The reader's message without its "[json.exception...] " tag.
std::string JSONFailureReason(const std::exception& failure);
// Reads the first JSON value of text (what follows it is ignored). An empty
// or blank text fails with the reason "EOF".
Result<nlohmann::json> ReadFirstJSONValue(const std::string& text);

}  // namespace monitoring::core
