#pragma once
// service-instances: the account's monitoring instances as a table, a wide
// table or JSON, and the reading of one search result item that the other
// commands share.

#include <string>

#include "models/monitoring_records.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

using platformservices::globalsearchv2::ResultItem;
using platformservices::globalsearchv2::ScanResult;

// The item's "doc" property decoded into a fresh record; a missing or
// undecodable document gives the empty record.
models::JSONDoc ItemDocument(const ResultItem& item);
// A property as text: a text as it is, an absent property as "<nil>", any
// other value in its printed form.
std::string ItemProperty(const ResultItem& item, const std::string& name);
// The property when it is a text, else nothing.
const std::string* ItemTextProperty(const ResultItem& item, const std::string& name);

// format: "quiet", "json", "wide" or empty (plain table). Quiet drops only
// the "OK": a quiet wide listing is still wide.
void PrintServiceInstanceTable(sdk::terminal::UI& ui, const ScanResult& result, const std::string& format,
                               bool quiet = false);
void PrintServiceInstanceJSON(sdk::terminal::UI& ui, const ScanResult& result, const std::string& format);

}  // namespace monitoring::commands
