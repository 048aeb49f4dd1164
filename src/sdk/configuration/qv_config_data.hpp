#pragma once
// The host configuration record: the file config.json in the host
// configuration directory, one JSON object with these keys in this order.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/configuration/persistor.hpp"
#include "sdk/configuration/raw_map.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/configuration/time.hpp"

namespace monitoring::sdk::configuration {

struct QVConfigData : DataInterface {
  std::string APIEndpoint;
  std::string ConsoleEndpoint;
  std::string CloudType;
  std::string CloudName;
  std::string Region;
  std::string RegionID;
  std::string IAMEndpoint;
  std::string IAMToken;
  std::string IAMRefreshToken;
  configuration::Account Account;
  configuration::ResourceGroup ResourceGroup;
  Time LoginAt;
  bool CFEETargeted = false;
  std::string CFEEEnvID;
  PluginRepoList PluginRepos;
  bool SSLDisabled = false;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  std::int64_t HTTPTimeout = 0;
  std::string CLIInfoEndpoint;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
  std::string SDKVersion;
  std::chrono::nanoseconds UpdateCheckInterval{0};
  std::chrono::nanoseconds UpdateRetryCheckInterval{0};
  std::chrono::nanoseconds UpdateNotificationInterval{0};

  // Every top-level key of the file; the image the token writes save.
  RawMap raw;

  // The record as a document, keys in field order.
  Result<nlohmann::ordered_json> Document() const;
  Result<std::string> Marshal() const override;
  // Decodes into the record (keeping fields the bytes do not set), then
  // replaces the key map with every top-level key of the bytes.
  Status Unmarshal(std::string_view bytes) override;

  // Before a typed save: the library version that writes the record.
  // Defined in the SDK surface: only its setters write the host file typed.
  void StampForTypedWrite();
};

QVConfigData NewQVConfigData();

}  // namespace monitoring::sdk::configuration
