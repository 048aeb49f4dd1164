#include "sdk/configuration/raw_map.hpp"

#include "sdk/configuration/json_fields.hpp"
#include "text/json_text.hpp"

namespace monitoring::sdk::configuration {
namespace {

// Maps lose the order of keys and hold every number as a double, as a generic
// decoder does; nested objects are converted the same way.
template <class Source>
nlohmann::json ToMapValue(const Source& v) {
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
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return v.template get<double>();
    case nlohmann::json::value_t::string: return v.template get<std::string>();
    case nlohmann::json::value_t::boolean: return v.template get<bool>();
    default: return nullptr;
  }
}

}  // namespace

Result<std::string> RawMap::Marshal() const {
  try {
    return text::ToJSONText(values, {.indent = true, .escapeHTML = true, .trailingNewline = false});
  } catch (const std::exception& e) {
    return Fail(std::string("encoding configuration: ") + e.what());
  }
}

Status RawMap::Unmarshal(std::string_view bytes) {
  auto doc = json_fields::ParseDocument(bytes);
  if (!doc) return std::unexpected(doc.error());
  if (doc->is_null()) {
    values = nlohmann::json::object();
    return {};
  }
  if (!doc->is_object()) return Fail(json_fields::TypeError(*doc, "document", "object"));
  values = ToMapValue(*doc);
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
