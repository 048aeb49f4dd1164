#pragma once
// The sandbox's platform state: accounts, users, resource groups, service
// instances and their alerts, loaded from a JSON data file and changed by the
// resource controller stand-in. Safe to use from the server's worker threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "search_query.hpp"

namespace monitoring::sandbox {

struct User {
  std::string api_key;
  std::string iam_id;
  std::string email;
  std::string name;
  std::string account_id;
};

struct SearchPage {
  std::vector<nlohmann::json> items;
  std::size_t next_position = 0;  // where the next page starts scanning
  bool more = false;
};

// A refusal a service answers with: HTTP status and message.
struct ServiceRefusal {
  int status;
  std::string message;
};

class PlatformStore {
 public:
  static Result<PlatformStore> Load(const std::string& path);
  static Result<PlatformStore> FromJson(const nlohmann::json& data);

  PlatformStore() = default;
  PlatformStore(PlatformStore&& other) noexcept;
  PlatformStore& operator=(PlatformStore&& other) noexcept;

  // Adds `count` monitoring instances and `alerts` alerts (on the first added
  // instance) to the first account, for benchmarks of large listings.
  void Generate(std::size_t count, std::size_t alerts);
  void Generate(std::size_t count) { Generate(count, count); }

  const std::vector<std::string>& Regions() const { return regions_; }
  std::optional<User> UserByApiKey(const std::string& api_key) const;
  std::optional<User> UserByIamId(const std::string& iam_id) const;
  std::string AccountName(const std::string& account_id) const;

  nlohmann::json ResourceGroups(const std::string& account_id) const;
  // Scans the account's search items from `position`, answering at most `limit` matches.
  SearchPage Search(const std::string& account_id, const SearchQuery& query, std::size_t position,
                    std::size_t limit) const;
  std::expected<nlohmann::json, ServiceRefusal> UpdateInstance(const std::string& account_id,
                                                               const std::string& id,
                                                               const nlohmann::json& body);
  // The resource controller's record of the instance (GUID or CRN).
  std::expected<nlohmann::json, ServiceRefusal> InstanceRecord(const std::string& account_id,
                                                               const std::string& id) const;
  std::expected<nlohmann::json, ServiceRefusal> Alerts(const std::string& account_id, const std::string& region,
                                                       const std::string& guid) const;

 private:
  struct Instance {
    nlohmann::json source;  // the data file's record
    nlohmann::json item;    // the search document built from it
  };

  Result<void> addInstance(const nlohmann::json& record);
  Instance* findInstance(const std::string& account_id, const std::string& id);
  const Instance* findInstance(const std::string& account_id, const std::string& id) const;

  mutable std::mutex mutex_;
  std::vector<std::string> regions_;
  std::vector<nlohmann::json> accounts_;
  std::vector<User> users_;
  std::vector<nlohmann::json> groups_;
  std::vector<Instance> instances_;
  std::map<std::string, std::size_t> instance_index_;  // guid and CRN to position
  std::map<std::string, nlohmann::json> alerts_;      // guid to alert list
};

// The resource controller's record of an instance, as the update answers it.
nlohmann::json ResourceInstanceRecord(const nlohmann::json& source);

// The current time as RFC 3339 text in UTC, whole seconds.
std::string NowRfc3339();

}  // namespace monitoring::sandbox
