#pragma once
// Records of the monitoring commands: the instance document found in a search
// result item, and the alert API's answers. The instance document is decoded
// leniently on purpose: it comes from several services whose shapes drift, so
// a member of the wrong JSON type is skipped and the others are still read. An
// alert is what a listing shows and filters on, so one with a member of the
// wrong type is malformed (DecodeAlerts). A body that is not JSON decodes to
// the empty record.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace monitoring::models {

// Search parameters of GetAllServiceInstances.
struct ListingOptions {
  std::string Type;             // "SI" or "SIPlatform"; anything else builds an empty query
  std::string ServiceName;      // "all" for the Ostrex monitoring service
  std::string Region;           // "all" or a region name
  std::string ResourceGroupID;  // "*" or a group identifier (type "SI" only)
};

struct Parameters {
  bool DefaultReceiver = false;
};

struct LastOperation {
  std::string Type;
  std::string State;
  std::string Description;
  std::string UpdatedAt;
};

// The resource controller's description of an instance ("doc" of a search item).
struct JSONDoc {
  std::string GUID;
  std::string ID;
  std::string URL;
  std::string CreatedAt;
  std::string DeletedAt;
  std::string UpdatedAt;
  std::string Name;
  std::string RegionID;
  std::string AccountID;
  std::string ResourcePlanID;
  std::string ResourceGroupID;
  std::string CRN;
  models::Parameters Parameters;
  std::string CreateTime;  // RFC 3339 text; empty when absent or not a valid time stamp
  std::string CreatedBy;
  std::string State;
  std::string Type;
  std::string SubType;
  std::string ResourceID;
  std::string DashboardURL;
  bool AllowCleanup = false;
  bool Locked = false;
  models::LastOperation LastOperation;
  std::string AccountURL;
  std::string ResourcePlanURL;
  std::string ResourceBindingsURL;
  std::string ResourceAliasesURL;
  std::string SiblingsURL;
  std::string TargetCRN;
};

struct Alert {
  std::string Type;
  std::string NAME;
  bool Enabled = false;
  std::string SeverityLabel;
  std::string Condition;
};

// An absent list (nullopt) and an empty list differ only in JSON: null against [].
struct Alerts {
  std::optional<std::vector<Alert>> alerts;
};

struct AlertsError {
  std::string Timestamp;
  std::string Status;
  std::string Error;
  std::string Message;
  std::string Path;
};

// Lenient decoders over a parsed value (members of the wrong type skipped) and
// over raw bodies (text that is not JSON gives the empty record).
JSONDoc DecodeJSONDoc(const nlohmann::json& value);
AlertsError DecodeAlertsError(std::string_view body);

// The alert list of an answer: absent unless the value is an object with an
// "alerts" array. An element that is not an object is an empty alert (the
// others keep their positions); absent and null members leave their fields
// empty. A member of another JSON type than its field's ("enabled": "true",
// "name": 5) makes the answer malformed: the result is then the reason,
// naming the alert's position (from 1) and the member.
std::expected<Alerts, std::string> DecodeAlerts(const nlohmann::json& value);

}  // namespace monitoring::models
