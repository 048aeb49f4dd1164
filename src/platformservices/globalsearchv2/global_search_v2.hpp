#pragma once
// Client of the platform's global search service: finds the account's
// resources by a query over their indexed documents.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "platformservices/common/service_client.hpp"

namespace monitoring::platformservices::globalsearchv2 {

struct GlobalSearchV2Options {
  std::string ServiceName;  // not used by the constructor
  std::string URL;          // replaces the default base URL when not empty
  std::shared_ptr<core::Authenticator> Authenticator;
  std::shared_ptr<http::Transport> Transport;  // what the requests go over; required
};

struct SearchOptions {
  std::optional<std::string> Query;
  std::optional<std::vector<std::string>> Fields;
  std::optional<std::string> SearchCursor;
  std::optional<std::string> TransactionID;
  std::optional<std::string> AccountID;
  std::optional<std::int64_t> Limit;
  std::optional<std::int64_t> Timeout;
  std::optional<std::vector<std::string>> Sort;
  std::map<std::string, std::string> Headers;

  SearchOptions& SetQuery(std::string v) { Query = std::move(v); return *this; }
  SearchOptions& SetFields(std::vector<std::string> v) { Fields = std::move(v); return *this; }
  SearchOptions& SetSearchCursor(std::string v) { SearchCursor = std::move(v); return *this; }
  SearchOptions& SetTransactionID(std::string v) { TransactionID = std::move(v); return *this; }
  SearchOptions& SetAccountID(std::string v) { AccountID = std::move(v); return *this; }
  SearchOptions& SetLimit(std::int64_t v) { Limit = v; return *this; }
  SearchOptions& SetTimeout(std::int64_t v) { Timeout = v; return *this; }
  SearchOptions& SetSort(std::vector<std::string> v) { Sort = std::move(v); return *this; }
  SearchOptions& SetHeaders(std::map<std::string, std::string> v) { Headers = std::move(v); return *this; }
};
inline SearchOptions NewSearchOptions() { return {}; }

// One found resource: its CRN and every other property of its document as
// generic JSON values (objects as maps, numbers as doubles).
struct ResultItem {
  static constexpr const char* kQualifiedName = "globalsearchv2.ResultItem";
  std::optional<std::string> CRN;
  std::optional<std::map<std::string, nlohmann::json>> additionalProperties;

  // The value stored under the name, absent when there is none.
  const nlohmann::json* GetProperty(const std::string& name) const;
  const std::map<std::string, nlohmann::json>* GetProperties() const {
    return additionalProperties ? &*additionalProperties : nullptr;
  }
  void SetProperty(const std::string& name, nlohmann::json value);
};

struct ScanResult {
  static constexpr const char* kQualifiedName = "globalsearchv2.ScanResult";
  std::optional<std::string> SearchCursor;
  std::optional<std::int64_t> Limit;
  std::vector<ResultItem> Items;
};

Status UnmarshalScanResult(const core::RawObject& raw, std::shared_ptr<ScanResult>& slot);
// "crn" goes to its own field; every other property is kept as a generic value.
Status UnmarshalResultItem(const core::RawObject& raw, std::shared_ptr<ResultItem>& slot);

class GlobalSearchV2 : public common::ServiceClient<GlobalSearchV2> {
 public:

  // Search whose answer goes to `reader` first (core::BodyReader): when the
  // reader takes it, the reply holds the response but no ScanResult.
  Result<core::Reply<ScanResult>> SearchWithBodyReader(const http::Context& context, const SearchOptions* options,
                                                       core::BodyReader reader);
  Result<core::Reply<ScanResult>> SearchWithContext(const http::Context& context, const SearchOptions* options) {
    return SearchWithBodyReader(context, options, nullptr);
  }
  Result<core::Reply<ScanResult>> Search(const SearchOptions* options) {
    return SearchWithContext(http::Context::Background(), options);
  }
};

Result<std::shared_ptr<GlobalSearchV2>> NewGlobalSearchV2(const GlobalSearchV2Options& options);

}  // namespace monitoring::platformservices::globalsearchv2
