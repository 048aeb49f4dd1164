/*
 * Holds every top-level key of a configuration file as an unordered JSON map, read with number
 * text kept and written indented with HTML characters escaped. FromDocument turns an ordered
 * document the record produced into the same map form. ConfigText renders ordered documents with
 * the same text options, so both kinds of write look alike.
 */
#include "sdk/configuration/raw_map.hpp"

#include "sdk/configuration/record_codec.hpp"
#include "text/json_parse.hpp"
#include "text/json_text.hpp"

namespace monitoring::sdk::configuration {
namespace {

// Maps lose the order of keys, as a generic decoder's maps do; values keep
// their type, so integers keep every digit.
nlohmann::json ToMapValue(const nlohmann::ordered_json& v) {
  // Each level is rebuilt in the unordered type, so nested objects are also written sorted by key.
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [k, item] : v.items()) out[k] = ToMapValue(item);
      return out;
    }
    case nlohmann::json::value_t::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : v) out.push_back(ToMapValue(item));
      return out;
    }
    case nlohmann::json::value_t::number_integer: return v.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: return v.get<std::uint64_t>();
    case nlohmann::json::value_t::number_float: return v.get<double>();
    case nlohmann::json::value_t::string: return v.get<std::string>();
    case nlohmann::json::value_t::boolean: return v.get<bool>();
    case nlohmann::json::value_t::binary: return nlohmann::json(v.get_binary());
    // Null and any other type become null.
    default: return nullptr;
  }
}

}  // namespace

Result<std::string> RawMap::Marshal() const {
  try {
    // Errors thrown by the text writer become a failed Result instead of propagating.
    return text::ToJSONText(values, {.indent = true, .escapeHTML = true, .trailingNewline = false});
  } catch (const std::exception& e) {
    return Fail(std::string("encoding configuration: ") + e.what());
  }
}

Status RawMap::Unmarshal(std::string_view bytes) {
  // Numbers this program does not interpret go back to the file as they came.
  auto doc = text::ParseJSON(bytes, {.keepNumberText = true});
  if (!doc) return std::unexpected(doc.error());
  // A document that is just null gives an empty map rather than an error.
  if (doc->is_null()) {
    values = nlohmann::json::object();
    return {};
  }
  // Arrays, strings, numbers and booleans at the top level are refused with a decode error.
  if (!doc->is_object()) return Fail(record_codec::TypeError(*doc, "document", "object"));
  values = std::move(*doc);
  return {};
}

RawMap RawMap::FromDocument(const nlohmann::ordered_json& document) {
  RawMap map;
  map.values = ToMapValue(document);
  return map;
}

Result<std::string> ConfigText(const nlohmann::ordered_json& document) {
  try {
    return text::ToJSONText(document, {.indent = true, .escapeHTML = true, .trailingNewline = false});
  } catch (const std::exception& e) {
    return Fail(std::string("encoding configuration: ") + e.what());
  }
}

}  // namespace monitoring::sdk::configuration
