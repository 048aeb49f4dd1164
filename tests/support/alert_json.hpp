#pragma once
// The records of the monitoring calls written back as JSON, every field
// under its key in field order: how the tests (and the fuzz targets) state
// what a decoder must have read, independently of the writers the commands
// print with.

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/monitoring_records.hpp"
#include "text/json_parse.hpp"

namespace monitoring::models {

inline nlohmann::ordered_json ToJSON(const Alert& a) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["type"] = a.Type;
  o["name"] = a.NAME;
  o["enabled"] = a.Enabled;
  o["severityLabel"] = a.SeverityLabel;
  o["condition"] = a.Condition;
  return o;
}

inline nlohmann::ordered_json ToJSON(const std::optional<std::vector<Alert>>& alerts) {
  if (!alerts) return nullptr;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Alert& a : *alerts) list.push_back(ToJSON(a));
  return list;
}

inline nlohmann::ordered_json ToJSON(const Alerts& alerts) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["alerts"] = ToJSON(alerts.alerts);
  return o;
}

inline nlohmann::ordered_json ToJSON(const JSONDoc& d) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["guid"] = d.GUID;
  o["id"] = d.ID;
  o["url"] = d.URL;
  o["created_at"] = d.CreatedAt;
  o["deleted_at"] = d.DeletedAt;
  o["updated_at"] = d.UpdatedAt;
  o["name"] = d.Name;
  o["region_id"] = d.RegionID;
  o["account_id"] = d.AccountID;
  o["resource_plan_id"] = d.ResourcePlanID;
  o["resource_group_id"] = d.ResourceGroupID;
  o["crn"] = d.CRN;
  o["parameters"] = {{"default_receiver", d.Parameters.DefaultReceiver}};
  // A time stamp that never arrived is written as the zero time, as a time value would be.
  o["create_time"] = d.CreateTime.empty() ? "0001-01-01T00:00:00Z" : d.CreateTime;
  o["created_by"] = d.CreatedBy;
  o["state"] = d.State;
  o["type"] = d.Type;
  o["sub_type"] = d.SubType;
  o["resource_id"] = d.ResourceID;
  o["dashboard_url"] = d.DashboardURL;
  o["allow_cleanup"] = d.AllowCleanup;
  o["locked"] = d.Locked;
  nlohmann::ordered_json op = nlohmann::ordered_json::object();
  op["type"] = d.LastOperation.Type;
  op["state"] = d.LastOperation.State;
  op["description"] = d.LastOperation.Description;
  op["updated_at"] = d.LastOperation.UpdatedAt;
  o["last_operation"] = std::move(op);
  o["account_url"] = d.AccountURL;
  o["resource_plan_url"] = d.ResourcePlanURL;
  o["resource_bindings_url"] = d.ResourceBindingsURL;
  o["resource_aliases_url"] = d.ResourceAliasesURL;
  o["siblings_url"] = d.SiblingsURL;
  o["target_crn"] = d.TargetCRN;
  return o;
}

// The generic decoding of an alert list's body; a body that is not JSON
// reads as no list.
inline std::expected<Alerts, std::string> DecodeAlerts(std::string_view body) {
  auto value = text::ParseJSON(body);
  return DecodeAlerts(value ? *value : nlohmann::json(nlohmann::json::value_t::discarded));
}

}  // namespace monitoring::models
