#pragma once
// Plain value records of the host configuration, shared by the file records,
// the repository and the plugin context.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace monitoring::sdk::configuration {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
  friend bool operator==(const Account&, const Account&) = default;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
  friend bool operator==(const ResourceGroup&, const ResourceGroup&) = default;
};

// Not stored as an object: assembled from the host keys RegionID and Region.
struct Region {
  std::string MCCPID;
  std::string Name;
  friend bool operator==(const Region&, const Region&) = default;
};

struct PluginRepo {
  std::string Name;
  std::string URL;
  friend bool operator==(const PluginRepo&, const PluginRepo&) = default;
};

// A list that was never set is written as null, an emptied one as [].
using PluginRepoList = std::optional<std::vector<PluginRepo>>;

struct QuotaFields {
  std::string GUID;  // written as "guid", left out when empty
  std::string Name;
  std::int64_t MemoryLimit = 0;
  std::int64_t InstanceMemoryLimit = 0;
  std::int64_t RoutesLimit = 0;
  std::int64_t ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
  std::int64_t AppInstanceLimit = 0;
  friend bool operator==(const QuotaFields&, const QuotaFields&) = default;
};

struct OrganizationFields {
  std::string GUID;
  std::string Name;
  QuotaFields QuotaDefinition;
  friend bool operator==(const OrganizationFields&, const OrganizationFields&) = default;
};

struct SpaceFields {
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;
  friend bool operator==(const SpaceFields&, const SpaceFields&) = default;
};

}  // namespace monitoring::sdk::configuration
