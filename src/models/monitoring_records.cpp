#include "models/monitoring_records.hpp"

#include "text/json_parse.hpp"

namespace monitoring::models {
namespace {

using nlohmann::json;

// Reads one member when present with the expected JSON type; otherwise the
// field keeps its value (absent, null and mistyped members are all skipped).
void readString(const json& obj, const char* key, std::string& field) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_string()) field = it->get_ref<const std::string&>();
}

void readBool(const json& obj, const char* key, bool& field) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_boolean()) field = it->get<bool>();
}

const json* member(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() ? &*it : nullptr;
}

json parseOrNull(std::string_view body) {
  auto value = text::ParseJSON(body);
  return value ? std::move(*value) : json(json::value_t::discarded);
}

Alert decodeAlert(const json& obj) {
  Alert a;
  readString(obj, "type", a.Type);
  readString(obj, "name", a.NAME);
  readBool(obj, "enabled", a.Enabled);
  readString(obj, "severityLabel", a.SeverityLabel);
  readString(obj, "condition", a.Condition);
  return a;
}

}  // namespace

JSONDoc DecodeJSONDoc(const json& value) {
  JSONDoc d;
  if (!value.is_object()) return d;
  readString(value, "guid", d.GUID);
  readString(value, "id", d.ID);
  readString(value, "url", d.URL);
  readString(value, "created_at", d.CreatedAt);
  readString(value, "deleted_at", d.DeletedAt);
  readString(value, "updated_at", d.UpdatedAt);
  readString(value, "name", d.Name);
  readString(value, "region_id", d.RegionID);
  readString(value, "account_id", d.AccountID);
  readString(value, "resource_plan_id", d.ResourcePlanID);
  readString(value, "resource_group_id", d.ResourceGroupID);
  readString(value, "crn", d.CRN);
  if (const json* p = member(value, "parameters"); p && p->is_object()) {
    readBool(*p, "default_receiver", d.Parameters.DefaultReceiver);
  }
  readString(value, "create_time", d.CreateTime);
  readString(value, "created_by", d.CreatedBy);
  readString(value, "state", d.State);
  readString(value, "type", d.Type);
  readString(value, "sub_type", d.SubType);
  readString(value, "resource_id", d.ResourceID);
  readString(value, "dashboard_url", d.DashboardURL);
  readBool(value, "allow_cleanup", d.AllowCleanup);
  readBool(value, "locked", d.Locked);
  if (const json* op = member(value, "last_operation"); op && op->is_object()) {
    readString(*op, "type", d.LastOperation.Type);
    readString(*op, "state", d.LastOperation.State);
    readString(*op, "description", d.LastOperation.Description);
    readString(*op, "updated_at", d.LastOperation.UpdatedAt);
  }
  readString(value, "account_url", d.AccountURL);
  readString(value, "resource_plan_url", d.ResourcePlanURL);
  readString(value, "resource_bindings_url", d.ResourceBindingsURL);
  readString(value, "resource_aliases_url", d.ResourceAliasesURL);
  readString(value, "siblings_url", d.SiblingsURL);
  readString(value, "target_crn", d.TargetCRN);
  return d;
}

Alerts DecodeAlerts(const json& value) {
  Alerts result;
  if (!value.is_object()) return result;
  const json* list = member(value, "alerts");
  if (!list || !list->is_array()) return result;
  std::vector<Alert> alerts;
  alerts.reserve(list->size());
  for (const json& item : *list) {
    // An element that is not an object cannot fill an alert; it stays an empty one,
    // so the positions of the others are kept.
    alerts.push_back(item.is_object() ? decodeAlert(item) : Alert{});
  }
  result.alerts = std::move(alerts);
  return result;
}

AlertsError DecodeAlertsError(std::string_view body) {
  AlertsError e;
  json value = parseOrNull(body);
  if (!value.is_object()) return e;
  readString(value, "timestamp", e.Timestamp);
  readString(value, "status", e.Status);
  readString(value, "error", e.Error);
  readString(value, "message", e.Message);
  readString(value, "path", e.Path);
  return e;
}


}  // namespace monitoring::models
