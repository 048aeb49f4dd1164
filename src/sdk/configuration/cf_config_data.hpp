#pragma once
// The Cloud Foundry configuration record (format version 3): the file
// .cf/config.json in the host configuration directory.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/configuration/persistor.hpp"
#include "sdk/configuration/raw_map.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/configuration/time.hpp"

namespace monitoring::sdk::configuration {

inline constexpr std::int64_t kCFConfigVersion = 3;

struct CFConfigData : DataInterface {
  std::int64_t ConfigVersion = 0;  // as read; always written as 3
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndpoint;
  std::string DopplerEndpoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  Time LoginAt;
  std::string AccessToken;
  std::string RefreshToken;
  std::string UAAOAuthClient;
  std::string UAAOAuthClientSecret;
  std::string SSHOAuthClient;
  configuration::OrganizationFields OrganizationFields;
  configuration::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  std::uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  PluginRepoList PluginRepos;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;

  RawMap raw;

  // The record as a document; ConfigVersion is always written as 3.
  Result<nlohmann::ordered_json> Document() const;
  Result<std::string> Marshal() const override;
  // A document of another format version loads as an empty record (the
  // construction defaults included) with an empty key map.
  Status Unmarshal(std::string_view bytes) override;

  void StampForTypedWrite() { ConfigVersion = kCFConfigVersion; }
};

// Defaults: UAAOAuthClient "cf", empty secret, empty key map.
CFConfigData NewCFConfigData();

// Address of the Cloud Foundry community plugin repository:
// MONITORING_CF_PLUGIN_REPO_URL, else https://plugins.cloudfoundry.org.
std::string CFCommunityPluginRepoURL();

}  // namespace monitoring::sdk::configuration
