/*
 * Turns one search result item into what the commands show. It decodes the "doc" property into a
 * record, renders other properties as text, and combines both into a table row. HandOverItem
 * streams the whole item into a JSON sink and merges the record's own CRN field into the property
 * keys at its sorted place.
 */
#include "api/search_items.hpp"

#include "text/json_text.hpp"

namespace monitoring::api {

models::JSONDoc ItemDocument(const ResultItem& item) {
  const nlohmann::json* doc = item.GetProperty("doc");
  return doc ? models::DecodeJSONDoc(*doc) : models::JSONDoc{};
}

const std::string* ItemTextProperty(const ResultItem& item, const std::string& name) {
  const nlohmann::json* value = item.GetProperty(name);
  // The pointer refers into the item's stored JSON and lives only as long as the item does.
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string ItemProperty(const ResultItem& item, const std::string& name) {
  const nlohmann::json* value = item.GetProperty(name);
  // An absent property and a null one both read "<nil>"; arrays and objects come out as JSON text
  // without HTML escaping.
  if (!value || value->is_null()) return "<nil>";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return text::FormatJSONNumber(value->get<double>());
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  return text::ToJSONText(*value, {.escapeHTML = false});
}

models::InstanceRow ItemRow(const ResultItem& item, bool wide) {
  const models::JSONDoc doc = ItemDocument(item);
  models::InstanceRow row;
  row.Name = ItemProperty(item, "name");
  row.Region = ItemProperty(item, "region");
  row.ServiceName = ItemProperty(item, "service_name");
  // Narrow rows leave the resource ID, ID and GUID at their defaults.
  if (wide) {
    row.ResourceID = ItemProperty(item, "resource_id");
    row.ID = doc.ID;
    row.GUID = doc.GUID;
  }
  row.State = doc.State;
  row.DefaultReceiver = doc.Parameters.DefaultReceiver;
  return row;
}

void HandOverItem(const ResultItem& item, text::JSONValueSink& sink) {
  sink.BeginObject();
  // The record's own field stands for a property of the same name, in its
  // place among the properties' keys (written in order, nothing to sort).
  bool crnDue = item.CRN.has_value();
  auto crn = [&] {
    sink.Key("crn");
    sink.String(*item.CRN);
    crnDue = false;
  };
  if (const auto* properties = item.GetProperties()) {
    for (const auto& [name, value] : *properties) {
      // Properties come in key order, so the CRN is written before the first key not below "crn".
      // With keys "account" and "doc", it falls between them; a property named "crn" is replaced
      // by the field.
      if (crnDue && name >= "crn") {
        crn();
        if (name == "crn") continue;
      }
      sink.Key(name);
      text::HandOverJSON(value, sink);
    }
  }
  // This covers a CRN whose place is after every key, or an item without properties.
  if (crnDue) crn();
  // The keys are distinct: a map's, "crn" once among them.
  (void)sink.EndObject();
}

}  // namespace monitoring::api
