#pragma once
// Reading one search result item the way every command shows it: its
// document decoded into a fresh record, its other properties as text, or
// its whole value for the JSON listing.

#include <string>

#include "models/monitoring_records.hpp"
#include "models/search_page_reader.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "text/json_writer.hpp"

namespace monitoring::api {

using platformservices::globalsearchv2::ResultItem;

// The item's "doc" property decoded into a fresh record; a missing or
// undecodable document gives the empty record.
models::JSONDoc ItemDocument(const ResultItem& item);
// A property as text: a text as it is, an absent or null property as "<nil>",
// any other value in its printed form.
std::string ItemProperty(const ResultItem& item, const std::string& name);
// The property when it is a text, else nothing.
const std::string* ItemTextProperty(const ResultItem& item, const std::string& name);
// What the instance table shows of the item (ID, GUID and Resource ID only
// when wide).
models::InstanceRow ItemRow(const ResultItem& item, bool wide);
// The item's value (ResultItem::ToJSON) handed to `sink` piece by piece, as
// the JSON listing receives the items of the pages the fast reader takes.
void HandOverItem(const ResultItem& item, text::JSONValueSink& sink);

}  // namespace monitoring::api
