/*
 * Sends global search requests and decodes their answers. SearchWithBodyReader validates the
 * options and builds a JSON body from the fields that are set. It then posts the body with headers
 * and query parameters and decodes the answer with UnmarshalScanResult. That fills the cursor and
 * limit and decodes each item through UnmarshalResultItem. Each item keeps crn in its own field
 * and every other member in a property map.
 */
#include "platformservices/globalsearchv2/global_search_v2.hpp"

#include "platformservices/common/endpoints.hpp"

namespace monitoring::platformservices::globalsearchv2 {

// Returns null both when the item has no property map yet and when the name is not in it.
const nlohmann::json* ResultItem::GetProperty(const std::string& name) const {
  if (!additionalProperties) return nullptr;
  auto it = additionalProperties->find(name);
  return it == additionalProperties->end() ? nullptr : &it->second;
}

void ResultItem::SetProperty(const std::string& name, nlohmann::json value) {
  // The map is created on first use, so an item without extra members has none.
  if (!additionalProperties) additionalProperties.emplace();
  (*additionalProperties)[name] = std::move(value);
}

Status UnmarshalResultItem(const core::RawObject& raw, std::shared_ptr<ResultItem>& slot) {
  // The record is built aside and stored in slot only after every field has decoded, so a failure
  // leaves slot untouched.
  auto record = std::make_shared<ResultItem>();
  if (auto s = core::UnmarshalPrimitive(raw, "crn", record->CRN); !s) return s;
  if (raw.is_object()) {
    // "crn" has its own field; every other property is kept as it came.
    for (const auto& [name, value] : raw.items()) {
      if (name == "crn") continue;
      std::optional<nlohmann::json> generic;
      if (auto s = core::UnmarshalPrimitive(raw, name, generic); !s) return s;
      // A null property stays null, so re-encoding the item gives the members received.
      record->SetProperty(name, generic ? std::move(*generic) : nlohmann::json(nullptr));
    }
  }
  slot = std::move(record);
  return {};
}

// Any field that fails to decode returns at once, and slot keeps its earlier value.
Status UnmarshalScanResult(const core::RawObject& raw, std::shared_ptr<ScanResult>& slot) {
  auto record = std::make_shared<ScanResult>();
  if (auto s = core::UnmarshalPrimitive(raw, "search_cursor", record->SearchCursor); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "limit", record->Limit); !s) return s;
  if (auto s = core::UnmarshalModel(raw, "items", record->Items, core::DecoderOf(&UnmarshalResultItem)); !s) return s;
  slot = std::move(record);
  return {};
}

Result<core::Reply<ScanResult>> GlobalSearchV2::SearchWithBodyReader(const http::Context& context,
                                                                     const SearchOptions* options,
                                                                     core::BodyReader reader) {
  // Validation runs first, and options is dereferenced only after it passes.
  if (auto valid = core::ValidateStruct(options, "searchOptions"); !valid) return Fail(valid.error());
  // Unset fields are left out, so with none set the body is the empty object {}.
  nlohmann::json body = nlohmann::json::object();
  if (options->Query) body["query"] = *options->Query;
  if (options->Fields) body["fields"] = *options->Fields;
  if (options->SearchCursor) body["search_cursor"] = *options->SearchCursor;
  return core::Operation(*Service, context, "POST", "/v3/resources/search")
      .OptionHeaders(options->Headers)
      .HeaderParam("transaction-id", options->TransactionID)
      .QueryParam("account_id", options->AccountID)
      .QueryParam("limit", options->Limit)
      .QueryParam("timeout", options->Timeout)
      .QueryParam("sort", options->Sort)
      .JSONBody(std::move(body))
      .RequireMember("items")  // a search answer without items is no answer, not an empty result
      .ReadBody(std::move(reader))
      .Invoke(&UnmarshalScanResult);
}

// The built-in search URL is the default, and a non-empty URL in the options replaces it.
Result<std::shared_ptr<GlobalSearchV2>> NewGlobalSearchV2(const GlobalSearchV2Options& options) {
  return common::NewServiceClient<GlobalSearchV2>(options, common::GlobalSearchURL(), core::CoreLine::OneLogNoDumps);
}

}  // namespace monitoring::platformservices::globalsearchv2
