#include "models/monitoring_records.hpp"

#include <utility>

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

// An alert's member: absent and null leave the field as it is; a value of
// another type than the field's is the name of the type the member should
// have had. An alert showing "False" for an "enabled" of "true" would be
// wrong in the one column a reader acts on.
const char* readAlertText(const json& obj, const char* key, std::string& field) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  if (!it->is_string()) return "a text";
  field = it->get_ref<const std::string&>();
  return nullptr;
}

const char* readAlertBool(const json& obj, const char* key, bool& field) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  if (!it->is_boolean()) return "true or false";
  field = it->get<bool>();
  return nullptr;
}

// The alert of an object, or why it is malformed: the first member, in the
// record's order, whose type does not fit. `position` counts from 1.
std::expected<Alert, std::string> decodeAlert(const json& obj, std::size_t position) {
  Alert a;
  const char* key = nullptr;
  const char* wanted = nullptr;
  auto text = [&](const char* name, std::string& field) {
    if (!wanted && (wanted = readAlertText(obj, name, field))) key = name;
  };
  auto flag = [&](const char* name, bool& field) {
    if (!wanted && (wanted = readAlertBool(obj, name, field))) key = name;
  };
  text("type", a.Type);
  text("name", a.NAME);
  flag("enabled", a.Enabled);
  text("severityLabel", a.SeverityLabel);
  text("condition", a.Condition);
  if (wanted) {
    return std::unexpected("alert " + std::to_string(position) + " of the list is malformed: its \"" + key +
                           "\" is not " + wanted);
  }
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

std::expected<Alerts, std::string> DecodeAlerts(const json& value) {
  Alerts result;
  if (!value.is_object()) return result;
  const json* list = member(value, "alerts");
  if (!list || !list->is_array()) return result;
  std::vector<Alert> alerts;
  alerts.reserve(list->size());
  for (const json& item : *list) {
    // An element that is not an object cannot fill an alert; it stays an empty one,
    // so the positions of the others are kept.
    if (!item.is_object()) {
      alerts.emplace_back();
      continue;
    }
    auto alert = decodeAlert(item, alerts.size() + 1);
    if (!alert) return std::unexpected(std::move(alert.error()));
    alerts.push_back(std::move(*alert));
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
