#pragma once
// How the plugin configuration store's typed getters read a stored JSON value.
// Each returns nothing when the value does not convert.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace monitoring::sdk::plugin {

// Text as is; number as its shortest decimal text without exponent; boolean.
std::optional<std::string> ToString(const nlohmann::json& value);
// Boolean; "1", "t", "T", "TRUE", "true", "True" and their false partners.
std::optional<bool> ToBool(const nlohmann::json& value);
// Number truncated toward zero; integer literal text (decimal, 0x, 0o, 0, 0b,
// single underscores between digits). Must fit 32 bits.
std::optional<int> ToInt(const nlohmann::json& value);
// Number; floating-point text.
std::optional<double> ToFloat(const nlohmann::json& value);

// The type name a failed getter reports for a stored value.
std::string TypeName(const nlohmann::json& value);

}  // namespace monitoring::sdk::plugin
