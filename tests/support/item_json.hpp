#pragma once
// A found resource written back as JSON: how the tests (and the fuzz
// targets) state what the search answer's decoder must have read,
// independently of the writers the commands print with.

#include <vector>

#include <nlohmann/json.hpp>

#include "platformservices/globalsearchv2/global_search_v2.hpp"

namespace monitoring::platformservices::globalsearchv2 {

// Every additional property and "crn", keys in ascending order.
inline nlohmann::json ItemJSON(const ResultItem& item) {
  nlohmann::json object = nlohmann::json::object();
  if (const auto* properties = item.GetProperties()) {
    for (const auto& [name, value] : *properties) object[name] = value;
  }
  if (item.CRN) object["crn"] = *item.CRN;
  return object;
}

// A list of items: an array of item objects.
inline nlohmann::json ItemsToJSON(const std::vector<ResultItem>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& item : items) list.push_back(ItemJSON(item));
  return list;
}

}  // namespace monitoring::platformservices::globalsearchv2
