/*
 * Holds the platform data in memory and builds the JSON shapes that the search, resource
 * controller and alert routes answer. Load and FromJson read a data file into accounts, users,
 * resource groups, instances and alert lists. Each instance keeps its data file record plus a
 * derived search item, reached through an index keyed by both GUID and CRN. Public queries and
 * updates take mutex_, while addInstance and findInstance rely on the caller holding it or owning
 * the store alone. An update changes the record and rebuilds the item, so searches and reads see
 * it at once.
 */
#include "platform_store.hpp"

#include <fstream>
#include <sstream>

#include "jwt.hpp"

namespace monitoring::sandbox {
namespace {

constexpr const char* kMonitorService = "ostrex-monitor";

// Answers the fallback when the key is missing or holds a non-string, so partial records still
// build, with empty segments where fields are missing.
std::string text(const nlohmann::json& record, const char* key, const std::string& fallback = "") {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Used both as the search item's crn and as an index key; a record without service_name takes the
// monitor service default.
std::string instanceCrn(const nlohmann::json& r) {
  return "crn:v1:corvan:public:" + text(r, "service_name", kMonitorService) + ":" + text(r, "region") + ":a/" +
         text(r, "account_id") + ":" + text(r, "guid") + "::";
}

std::string groupCrn(const nlohmann::json& g) {
  return "crn:v1:corvan:public:resource-controller::a/" + text(g, "account_id") + "::resource-group:" +
         text(g, "id");
}


// The full resource controller shape nested as "doc" in each search item. Optional fields take
// defaults, and updated_at falls back to created_at, so an untouched record reports equal times.
nlohmann::json searchDocument(const nlohmann::json& r) {
  std::string crn = instanceCrn(r);
  std::string guid = text(r, "guid");
  std::string created = text(r, "created_at", "2024-01-01T00:00:00Z");
  return nlohmann::json{
      {"guid", guid},
      {"id", crn},
      {"url", "/v2/resource_instances/" + guid},
      {"created_at", created},
      {"updated_at", text(r, "updated_at", created)},
      {"deleted_at", nullptr},
      {"name", text(r, "name")},
      {"region_id", text(r, "region")},
      {"account_id", text(r, "account_id")},
      {"resource_plan_id", text(r, "plan", "lite")},
      {"resource_group_id", text(r, "resource_group_id")},
      {"crn", crn},
      {"parameters", r.value("parameters", nlohmann::json::object())},
      {"create_time", created},
      {"created_by", text(r, "created_by", "CorvanID-270000DEMO")},
      {"state", text(r, "state", "active")},
      {"type", "service_instance"},
      {"sub_type", ""},
      {"resource_id", text(r, "service_name", kMonitorService)},
      {"dashboard_url", "https://dashboard.sandbox.example/" + guid},
      {"allow_cleanup", false},
      {"locked", false},
      {"last_operation", {{"type", "update"}, {"state", "succeeded"}, {"description", ""}, {"updated_at", created}}},
      {"account_url", "/v2/accounts/" + text(r, "account_id")},
      {"resource_plan_url", "/v2/resource_plans/" + text(r, "plan", "lite")},
      {"resource_bindings_url", "/v2/resource_instances/" + guid + "/resource_bindings"},
      {"resource_aliases_url", "/v2/resource_instances/" + guid + "/resource_aliases"},
      {"siblings_url", "/v2/resource_instances/" + guid + "/siblings"},
      {"target_crn", "crn:v1:corvan:public:globalcatalog::::deployment:" + text(r, "region")},
  };
}

// The top-level fields that search queries and field projection see; tags is always empty.
nlohmann::json searchItem(const nlohmann::json& r) {
  return nlohmann::json{
      {"crn", instanceCrn(r)},
      {"name", text(r, "name")},
      {"region", text(r, "region")},
      {"service_name", text(r, "service_name", kMonitorService)},
      {"resource_id", text(r, "service_name", kMonitorService)},
      {"family", "resource_controller"},
      {"type", "resource-instance"},
      {"account_id", text(r, "account_id")},
      {"resource_group_id", text(r, "resource_group_id")},
      {"tags", nlohmann::json::array()},
      {"doc", searchDocument(r)},
  };
}

// Normalizes a data file group, adding defaults for state and "default" plus fixed timestamps;
// ResourceGroups answers these records as stored.
nlohmann::json groupRecord(const nlohmann::json& g) {
  std::string id = text(g, "id");
  return nlohmann::json{
      {"id", id},
      {"crn", groupCrn(g)},
      {"account_id", text(g, "account_id")},
      {"name", text(g, "name")},
      {"state", text(g, "state", "ACTIVE")},
      {"default", g.value("default", false)},
      {"quota_id", "a3d7b8d01e261c24677937c29ab33f3c"},
      {"quota_url", "/v2/quota_definitions/a3d7b8d01e261c24677937c29ab33f3c"},
      {"payment_methods_url", "/v2/resource_groups/" + id + "/payment_methods"},
      {"resource_linkages", nlohmann::json::array()},
      {"teams_url", "/v2/resource_groups/" + id + "/teams"},
      {"created_at", "2023-09-01T08:00:00Z"},
      {"updated_at", "2023-09-01T08:00:00Z"},
  };
}

std::expected<nlohmann::json, ServiceRefusal> refuse(int status, std::string message) {
  return std::unexpected(ServiceRefusal{status, std::move(message)});
}

}  // namespace

// Reuses searchDocument so the record and the search doc agree on CRN, plan, state and timestamps.
// updated_by repeats created_by, and plan_history holds one entry starting at created_at.
nlohmann::json ResourceInstanceRecord(const nlohmann::json& source) {
  nlohmann::json doc = searchDocument(source);
  std::string guid = text(source, "guid");
  return nlohmann::json{
      {"id", doc["id"]},
      {"guid", guid},
      {"crn", doc["crn"]},
      {"url", doc["url"]},
      {"name", doc["name"]},
      {"account_id", doc["account_id"]},
      {"resource_group_id", doc["resource_group_id"]},
      {"resource_group_crn", "crn:v1:corvan:public:resource-controller::a/" + text(source, "account_id") +
                                 "::resource-group:" + text(source, "resource_group_id")},
      {"resource_id", doc["resource_id"]},
      {"resource_plan_id", doc["resource_plan_id"]},
      {"target_crn", doc["target_crn"]},
      {"parameters", doc["parameters"]},
      {"state", doc["state"]},
      {"type", doc["type"]},
      {"sub_type", doc["sub_type"]},
      {"allow_cleanup", false},
      {"locked", false},
      {"last_operation", doc["last_operation"]},
      {"dashboard_url", doc["dashboard_url"]},
      {"plan_history", nlohmann::json::array({{{"resource_plan_id", doc["resource_plan_id"]},
                                               {"start_date", doc["created_at"]}}})},
      {"resource_aliases_url", doc["resource_aliases_url"]},
      {"resource_bindings_url", doc["resource_bindings_url"]},
      {"resource_keys_url", "/v2/resource_instances/" + guid + "/resource_keys"},
      {"created_at", doc["created_at"]},
      {"created_by", doc["created_by"]},
      {"updated_at", doc["updated_at"]},
      {"updated_by", doc["created_by"]},
  };
}

// Delegates to move assignment. std::mutex cannot move, so each store keeps its own mutex and only
// the data moves.
PlatformStore::PlatformStore(PlatformStore&& other) noexcept { *this = std::move(other); }

PlatformStore& PlatformStore::operator=(PlatformStore&& other) noexcept {
  if (this == &other) return *this;
  // scoped_lock takes both mutexes with deadlock avoidance, so two stores moved into each other
  // concurrently cannot lock in opposite orders.
  std::scoped_lock lock(mutex_, other.mutex_);
  regions_ = std::move(other.regions_);
  accounts_ = std::move(other.accounts_);
  users_ = std::move(other.users_);
  groups_ = std::move(other.groups_);
  instances_ = std::move(other.instances_);
  instance_index_ = std::move(other.instance_index_);
  alerts_ = std::move(other.alerts_);
  return *this;
}

// Io marks a file that cannot be opened. Decode covers both bad JSON and a shape FromJson refuses,
// whose message is prefixed with the path.
Result<PlatformStore> PlatformStore::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot read the data file " + path, ErrorKind::Io);
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto data = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (data.is_discarded()) return Fail("the data file " + path + " is not valid JSON", ErrorKind::Decode);
  auto store = FromJson(data);
  if (!store) return Fail(path + ": " + store.error().message, ErrorKind::Decode);
  return store;
}

// Required keys are read with at() and get(), which throw json exceptions on a missing key or
// wrong type; the catch turns each into one shape error. Users need api_key, iam_id, email and
// account_id, while name is optional. Alerts is an optional object mapping a GUID to a list.
Result<PlatformStore> PlatformStore::FromJson(const nlohmann::json& data) {
  if (!data.is_object()) return Fail("the data is not a JSON object");
  PlatformStore store;
  try {
    store.regions_ = data.at("regions").get<std::vector<std::string>>();
    store.accounts_ = data.at("accounts").get<std::vector<nlohmann::json>>();
    for (const auto& u : data.at("users")) {
      store.users_.push_back(User{u.at("api_key").get<std::string>(), u.at("iam_id").get<std::string>(),
                                  u.at("email").get<std::string>(), u.value("name", ""),
                                  u.at("account_id").get<std::string>()});
    }
    for (const auto& g : data.at("resource_groups")) store.groups_.push_back(groupRecord(g));
    for (const auto& record : data.at("instances")) {
      // One bad or repeated instance fails the whole load.
      if (auto ok = store.addInstance(record); !ok) return Fail(ok.error());
    }
    const nlohmann::json alerts = data.value("alerts", nlohmann::json::object());
    for (const auto& [guid, list] : alerts.items()) {
      if (!list.is_array()) return Fail("the alerts of " + guid + " are not a list");
      store.alerts_[guid] = list;
    }
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("the data does not have the expected shape: ") + e.what());
  }
  // At least one account is required, because Generate uses the first.
  if (store.accounts_.empty()) return Fail("the data names no account");
  return store;
}

Result<void> PlatformStore::addInstance(const nlohmann::json& record) {
  if (!record.is_object() || text(record, "guid").empty() || text(record, "region").empty()) {
    return Fail("an instance needs a \"guid\" and a \"region\"");
  }
  if (instance_index_.contains(text(record, "guid"))) return Fail("duplicate instance " + text(record, "guid"));
  Instance instance{record, searchItem(record)};
  // The position is taken before push_back, so it equals the new element's index, and the GUID and
  // the CRN both map to it. With two instances loaded, the third gets 2 under both keys.
  instance_index_[text(record, "guid")] = instances_.size();
  instance_index_[instance.item["crn"].get<std::string>()] = instances_.size();
  instances_.push_back(std::move(instance));
  return {};
}

// Holds mutex_ for the whole run, so searches wait until every instance exists.
void PlatformStore::Generate(std::size_t count, std::size_t alerts) {
  std::lock_guard lock(mutex_);
  std::string account = text(accounts_.front(), "id");
  std::vector<std::string> groups;
  for (const auto& g : groups_) {
    if (text(g, "account_id") == account) groups.push_back(text(g, "id"));
  }
  std::string first_guid;
  for (std::size_t i = 1; i <= count; ++i) {
    char guid[40];
    // The counter fills the last GUID group, zero-padded to twelve digits: i = 7 gives
    // 00000000-0000-4000-8000-000000000007. Regions and the account's groups go round robin by i %
    // size, so with three regions instance 1 takes regions_[1].
    std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012zu", i);
    char name[40];
    std::snprintf(name, sizeof name, "bench-monitor-%06zu", i);
    nlohmann::json record = {{"guid", guid},
                             {"name", name},
                             {"region", regions_[i % regions_.size()]},
                             {"account_id", account},
                             {"resource_group_id", groups.empty() ? "" : groups[i % groups.size()]},
                             {"plan", "lite"},
                             {"parameters", {{"default_receiver", false}}}};
    // A GUID already present, as after an earlier Generate call, makes addInstance fail. That
    // instance is skipped, and first_guid is the first one actually added.
    if (addInstance(record) && first_guid.empty()) first_guid = guid;
  }
  static const char* kSeverities[] = {"HIGH", "MEDIUM", "LOW", "INFO"};
  // Alerts are appended to any list the instance already has. Every third alert is disabled,
  // severity cycles by i % 4 (i = 1 gives MEDIUM, i = 4 gives HIGH), and the threshold is i % 100.
  auto& list = alerts_[first_guid];
  for (std::size_t i = 1; i <= alerts && !first_guid.empty(); ++i) {
    list.push_back({{"type", "MANUAL"},
                    {"name", "bench alert " + std::to_string(i)},
                    {"enabled", i % 3 != 0},
                    {"severityLabel", kSeverities[i % 4]},
                    {"condition", "avg(metric_" + std::to_string(i) + ") > " + std::to_string(i % 100)}});
  }
}

// A linear scan that answers a copy of the first matching user.
std::optional<User> PlatformStore::UserByApiKey(const std::string& api_key) const {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_) {
    if (user.api_key == api_key) return user;
  }
  return std::nullopt;
}

std::optional<User> PlatformStore::UserByIamId(const std::string& iam_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_) {
    if (user.iam_id == iam_id) return user;
  }
  return std::nullopt;
}

// An unknown account answers an empty name, not an error.
std::string PlatformStore::AccountName(const std::string& account_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& account : accounts_) {
    if (text(account, "id") == account_id) return text(account, "name");
  }
  return "";
}

nlohmann::json PlatformStore::ResourceGroups(const std::string& account_id) const {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& g : groups_) {
    if (text(g, "account_id") == account_id) list.push_back(g);
  }
  return list;
}

// Skips other accounts and non-matches. A match found once the page is full sets more and stops
// the scan, so next_position points at that unreturned match; otherwise the scan ends at
// instances_.size(). With limit 2 and matches at 0, 3 and 5, the page holds 0 and 3, more is true
// and next_position is 5.
SearchPage PlatformStore::Search(const std::string& account_id, const SearchQuery& query, std::size_t position,
                                 std::size_t limit) const {
  std::lock_guard lock(mutex_);
  SearchPage page;
  std::size_t i = position;
  for (; i < instances_.size(); ++i) {
    const auto& item = instances_[i].item;
    if (item["account_id"] != account_id || !query.Matches(item)) continue;
    if (page.items.size() == limit) {
      page.more = true;
      break;
    }
    page.items.push_back(item);
  }
  page.next_position = i;
  return page;
}

// id may be a GUID or a CRN. An instance of another account answers nullptr, just like an unknown
// id. This does not lock, so callers hold mutex_.
PlatformStore::Instance* PlatformStore::findInstance(const std::string& account_id, const std::string& id) {
  auto it = instance_index_.find(id);
  if (it == instance_index_.end()) return nullptr;
  Instance& instance = instances_[it->second];
  return text(instance.source, "account_id") == account_id ? &instance : nullptr;
}

const PlatformStore::Instance* PlatformStore::findInstance(const std::string& account_id,
                                                           const std::string& id) const {
  // Reuses the non-const lookup, which only reads.
  return const_cast<PlatformStore*>(this)->findInstance(account_id, id);
}

std::expected<nlohmann::json, ServiceRefusal> PlatformStore::UpdateInstance(const std::string& account_id,
                                                                            const std::string& id,
                                                                            const nlohmann::json& body) {
  // The body is checked before locking, so bad input never waits on mutex_.
  if (!body.is_object()) return refuse(400, "The request body must be a JSON object");
  auto parameters = body.find("parameters");
  if (parameters != body.end() && !parameters->is_object()) return refuse(400, "\"parameters\" must be an object");
  auto name = body.find("name");
  if (name != body.end() && !name->is_string()) return refuse(400, "\"name\" must be a string");
  std::lock_guard lock(mutex_);
  Instance* instance = findInstance(account_id, id);
  if (instance == nullptr) return refuse(404, "Instance " + id + " not found");
  auto& source = instance->source;
  // The merge is shallow: top-level keys in the body replace stored ones and the rest stay, so
  // stored {a:1,b:2} updated with {b:3} becomes {a:1,b:3}. A missing or non-object stored value
  // starts from {}.
  if (parameters != body.end()) {
    if (!source.contains("parameters") || !source["parameters"].is_object()) {
      source["parameters"] = nlohmann::json::object();
    }
    source["parameters"].update(*parameters);
  }
  if (name != body.end()) source["name"] = *name;
  // Changes on every successful update, even one that carries neither field.
  source["updated_at"] = NowRfc3339();
  // The search item is rebuilt so search sees the new name and parameters. GUID and CRN do not
  // change, so the index stays valid.
  instance->item = searchItem(source);
  return ResourceInstanceRecord(source);
}

std::expected<nlohmann::json, ServiceRefusal> PlatformStore::InstanceRecord(const std::string& account_id,
                                                                            const std::string& id) const {
  std::lock_guard lock(mutex_);
  const Instance* instance = findInstance(account_id, id);
  if (instance == nullptr) return refuse(404, "Instance " + id + " not found");
  return ResourceInstanceRecord(instance->source);
}

std::expected<nlohmann::json, ServiceRefusal> PlatformStore::Alerts(const std::string& account_id,
                                                                    const std::string& region,
                                                                    const std::string& guid) const {
  std::lock_guard lock(mutex_);
  const Instance* instance = findInstance(account_id, guid);
  if (instance == nullptr || text(instance->source, "region") != region) {
    return refuse(404, "No instance " + guid + " in region " + region);
  }
  // Alert lists are keyed by the instance's own GUID, so an instance found by CRN still finds
  // them. An instance without alerts answers an empty list.
  auto it = alerts_.find(text(instance->source, "guid"));
  return nlohmann::json{{"alerts", it == alerts_.end() ? nlohmann::json::array() : it->second}};
}

std::string NowRfc3339() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r converts to UTC without shared static state, and the 20-character result fits the
  // buffer.
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

}  // namespace monitoring::sandbox
