#pragma once
// The service core under every platform client: service configuration,
// request building, sending with the shared error texts, record decoding,
// option validation, retries, logging and external configuration.
//
// How a client defines an operation (for example Search of global search):
//
//   struct ScanResult {
//     static constexpr const char* kQualifiedName = "globalsearchv2.ScanResult";
//     std::optional<std::string> SearchCursor;
//     std::optional<std::int64_t> Limit;
//     std::vector<ResultItem> Items;
//   };
//   Status UnmarshalScanResult(const core::RawObject& raw, std::shared_ptr<ScanResult>& slot) {
//     auto record = std::make_shared<ScanResult>();
//     if (auto s = core::UnmarshalPrimitive(raw, "search_cursor", record->SearchCursor); !s) return s;
//     if (auto s = core::UnmarshalPrimitive(raw, "limit", record->Limit); !s) return s;
//     if (auto s = core::UnmarshalModel(raw, "items", record->Items, core::DecoderOf(&UnmarshalResultItem)); !s)
//       return s;
//     slot = std::move(record);
//     return {};
//   }
//
//   Result<core::Reply<ScanResult>> GlobalSearchV2::SearchWithContext(const http::Context& ctx,
//                                                                      const SearchOptions* options) {
//     if (auto valid = core::ValidateStruct(options, "searchOptions"); !valid) return Fail(valid.error());
//     nlohmann::json body = nlohmann::json::object();
//     if (options->Query) body["query"] = *options->Query;
//     if (options->Fields) body["fields"] = *options->Fields;
//     return core::Operation(*Service, ctx, "POST", "/v3/resources/search")
//         .OptionHeaders(options->Headers)
//         .HeaderParam("transaction-id", options->TransactionID)
//         .QueryParam("account_id", options->AccountID)
//         .QueryParam("limit", options->Limit)
//         .QueryParam("sort", options->Sort)
//         .JSONBody(std::move(body))
//         .Invoke(&UnmarshalScanResult);
//   }
//
// Path parameters: Operation(...).PathParam("id", *options->ID) with the path
// "/v2/resource_instances/{id}". Validation rules: give the options record
// `std::vector<core::FieldCheck> ValidationChecks() const` returning
// core::RequiredField("UpdateResourceInstanceOptions", "ID", ID, true).
// Construction: core::NewBaseService({.URL = defaultURL, .Authenticator = a,
// .Line = CoreLine::SplitLogWithDumps}) for the resource controller, then SetServiceURL when
// the client's options carry a URL. On failure core::ResponseOf(error) gives
// the response, when one arrived.

#include "core/authenticator.hpp"
#include "core/base_service.hpp"
#include "core/date_time.hpp"
#include "core/detailed_response.hpp"
#include "core/logger.hpp"
#include "core/operation.hpp"
#include "core/request_builder.hpp"
#include "core/retry.hpp"
#include "core/unmarshal.hpp"
#include "core/user_agent.hpp"
#include "core/utilities.hpp"
#include "core/validate.hpp"
