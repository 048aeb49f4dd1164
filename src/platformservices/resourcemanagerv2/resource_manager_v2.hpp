#pragma once
// Client of the platform's resource manager service: the account's resource
// groups. Only the listing is offered; the plugin needs nothing else.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "platformservices/common/service_client.hpp"

namespace monitoring::platformservices::resourcemanagerv2 {

struct ResourceManagerV2Options {
  std::string ServiceName;  // not used by the constructor
  std::string URL;          // replaces the default base URL (which ends in /v2) when not empty
  std::shared_ptr<core::Authenticator> Authenticator;
  std::shared_ptr<http::Transport> Transport;  // what the requests go over; required
};

struct ListResourceGroupsOptions {
  std::optional<std::string> AccountID;
  std::optional<std::string> Date;
  // Where a listing of several pages goes on: the "start" of the previous
  // page's "next_url".
  std::optional<std::string> Start;
  std::map<std::string, std::string> Headers;

  ListResourceGroupsOptions& SetAccountID(std::string v) { AccountID = std::move(v); return *this; }
  ListResourceGroupsOptions& SetDate(std::string v) { Date = std::move(v); return *this; }
  ListResourceGroupsOptions& SetStart(std::string v) { Start = std::move(v); return *this; }
  ListResourceGroupsOptions& SetHeaders(std::map<std::string, std::string> v) { Headers = std::move(v); return *this; }
};
inline ListResourceGroupsOptions NewListResourceGroupsOptions() { return {}; }

struct ResourceGroup {
  static constexpr const char* kQualifiedName = "resourcemanagerv2.ResourceGroup";
  std::optional<std::string> ID;
  std::optional<std::string> CRN;
  std::optional<std::string> AccountID;
  std::optional<std::string> Name;
  std::optional<std::string> State;
  std::optional<bool> Default;
  std::optional<std::string> QuotaID;
  std::optional<std::string> QuotaURL;
  std::optional<std::string> PaymentMethodsURL;
  std::vector<nlohmann::json> ResourceLinkages;
  std::optional<std::string> TeamsURL;
  std::optional<core::DateTime> CreatedAt;
  std::optional<core::DateTime> UpdatedAt;
};

struct ResourceGroupList {
  static constexpr const char* kQualifiedName = "resourcemanagerv2.ResourceGroupList";
  std::vector<ResourceGroup> Resources;
  // The URL of the next page, when the account has more groups than one page holds.
  std::optional<std::string> NextURL;
};

Status UnmarshalResourceGroup(const core::RawObject& raw, std::shared_ptr<ResourceGroup>& slot);
Status UnmarshalResourceGroupList(const core::RawObject& raw, std::shared_ptr<ResourceGroupList>& slot);

class ResourceManagerV2 : public common::ServiceClient<ResourceManagerV2> {
 public:

  Result<core::Reply<ResourceGroupList>> ListResourceGroups(const ListResourceGroupsOptions* options);
  Result<core::Reply<ResourceGroupList>> ListResourceGroupsWithContext(const http::Context& context,
                                                                      const ListResourceGroupsOptions* options);
};

Result<std::shared_ptr<ResourceManagerV2>> NewResourceManagerV2(const ResourceManagerV2Options& options);

}  // namespace monitoring::platformservices::resourcemanagerv2
