#pragma once
// The first JSON value of a service answer, read with the program's one JSON
// reader (bounded nesting, errors that never quote the body).

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::core {

// Reads the first JSON value of text (what follows it is ignored). An empty
// or blank text fails with the reason "EOF".
Result<nlohmann::json> ReadFirstJSONValue(const std::string& text);

}  // namespace monitoring::core
