/*
 * Declares the resource controller client together with its connection options, the request
 * options for reading and updating one instance, and the ResourceInstance and PlanHistoryItem
 * records with their decoders. Callers start from NewGetResourceInstanceOptions or
 * NewUpdateResourceInstanceOptions, chain Set calls, and pass a pointer to the client's methods.
 * Before a request is built, the options' ValidationChecks are checked. Most record properties are
 * optionals, so an absent property stays apart from an empty one. Parameters, LastOperation,
 * Extensions and PlanHistory are plain containers with no absent state.
 */
#pragma once
// Client of the platform's resource controller service. The plugin changes
// instance parameters and reads them back, so reading and updating an
// instance are the operations offered.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "platformservices/common/service_client.hpp"

namespace monitoring::platformservices::resourcecontrollerv2 {

// Passed to NewResourceControllerV2, which builds the client from it.
struct ResourceControllerV2Options {
  std::string ServiceName;  // not used by the constructor
  std::string URL;          // replaces the default base URL when not empty
  std::shared_ptr<core::Authenticator> Authenticator;
  std::shared_ptr<http::Transport> Transport;  // what the requests go over; required
};

// Each field that is set goes into the PATCH body, and an unset one is left out.
struct UpdateResourceInstanceOptions {
  std::optional<std::string> ID;  // required, not empty
  std::optional<std::string> Name;
  // Arbitrary JSON values, copied under the same keys into the body's "parameters" object.
  std::optional<std::map<std::string, nlohmann::json>> Parameters;
  std::optional<std::string> ResourcePlanID;
  // Whether the flag is set, not its value, decides whether it is sent.
  std::optional<bool> AllowCleanup;
  // Added to the request through OptionHeaders.
  std::map<std::string, std::string> Headers;

  // Each setter returns *this, so calls chain, as in
  // NewUpdateResourceInstanceOptions(id).SetName("n").SetAllowCleanup(true).
  UpdateResourceInstanceOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  UpdateResourceInstanceOptions& SetName(std::string v) { Name = std::move(v); return *this; }
  UpdateResourceInstanceOptions& SetParameters(std::map<std::string, nlohmann::json> v) {
    Parameters = std::move(v);
    return *this;
  }
  UpdateResourceInstanceOptions& SetResourcePlanID(std::string v) { ResourcePlanID = std::move(v); return *this; }
  UpdateResourceInstanceOptions& SetAllowCleanup(bool v) { AllowCleanup = v; return *this; }
  UpdateResourceInstanceOptions& SetHeaders(std::map<std::string, std::string> v) { Headers = std::move(v); return *this; }

  // The only check is on ID, because the request path is built from it.
  std::vector<core::FieldCheck> ValidationChecks() const {
    return {core::RequiredField("UpdateResourceInstanceOptions", "ID", ID, true)};
  }
};
// ID is the one required field, so the factory takes it and leaves everything else unset.
inline UpdateResourceInstanceOptions NewUpdateResourceInstanceOptions(std::string id) {
  UpdateResourceInstanceOptions o;
  o.ID = std::move(id);
  return o;
}

// Options of a read: only the instance ID and any extra headers.
struct GetResourceInstanceOptions {
  std::optional<std::string> ID;  // required, not empty
  std::map<std::string, std::string> Headers;

  GetResourceInstanceOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  GetResourceInstanceOptions& SetHeaders(std::map<std::string, std::string> v) { Headers = std::move(v); return *this; }

  // As with updates, ID is the only field checked, since the GET path needs it.
  std::vector<core::FieldCheck> ValidationChecks() const {
    return {core::RequiredField("GetResourceInstanceOptions", "ID", ID, true)};
  }
};
// Sets only the ID; headers stay empty unless SetHeaders is called.
inline GetResourceInstanceOptions NewGetResourceInstanceOptions(std::string id) {
  GetResourceInstanceOptions o;
  o.ID = std::move(id);
  return o;
}

// One entry of an instance's plan history, filled by UnmarshalPlanHistoryItem.
struct PlanHistoryItem {
  static constexpr const char* kQualifiedName = "resourcecontrollerv2.PlanHistoryItem";
  std::optional<std::string> ResourcePlanID;
  std::optional<core::DateTime> StartDate;
  std::optional<std::string> RequestorID;
};

// Filled by UnmarshalResourceInstance, which reads the properties in the order they are declared
// here.
struct ResourceInstance {
  static constexpr const char* kQualifiedName = "resourcecontrollerv2.ResourceInstance";
  std::optional<std::string> ID, GUID, CRN, URL, Name, AccountID, ResourceGroupID, ResourceGroupCRN, ResourceID,
      ResourcePlanID, TargetCRN;
  // Same type as UpdateResourceInstanceOptions::Parameters, so parameters that were read can be
  // changed and passed back to an update unchanged in shape.
  std::map<std::string, nlohmann::json> Parameters;
  std::optional<std::string> State, Type, SubType;
  std::optional<bool> AllowCleanup, Locked;
  std::map<std::string, nlohmann::json> LastOperation;
  std::optional<std::string> DashboardURL;
  // Each element is decoded by UnmarshalPlanHistoryItem.
  std::vector<PlanHistoryItem> PlanHistory;
  std::map<std::string, nlohmann::json> Extensions;
  std::optional<std::string> ResourceAliasesURL, ResourceBindingsURL, ResourceKeysURL;
  std::optional<core::DateTime> CreatedAt;
  std::optional<std::string> CreatedBy;
  std::optional<core::DateTime> UpdatedAt;
  std::optional<std::string> UpdatedBy;
  std::optional<core::DateTime> DeletedAt;
  std::optional<std::string> DeletedBy;
  std::optional<core::DateTime> ScheduledReclaimAt;
  std::optional<std::string> ScheduledReclaimBy;
  std::optional<core::DateTime> RestoredAt;
  std::optional<std::string> RestoredBy;
};

// Both decoders fill slot only when every property decoded; on failure slot keeps its previous
// value.
Status UnmarshalPlanHistoryItem(const core::RawObject& raw, std::shared_ptr<PlanHistoryItem>& slot);
Status UnmarshalResourceInstance(const core::RawObject& raw, std::shared_ptr<ResourceInstance>& slot);

// Built by NewResourceControllerV2; each operation comes in a plain form and a form that takes a
// context.
class ResourceControllerV2 : public common::ServiceClient<ResourceControllerV2> {
 public:

  // The instance as the resource controller holds it now (a search index
  // may lag behind it).
  Result<core::Reply<ResourceInstance>> GetResourceInstance(const GetResourceInstanceOptions* options);
  // Takes the caller's context; GetResourceInstance forwards here with a background context.
  Result<core::Reply<ResourceInstance>> GetResourceInstanceWithContext(const http::Context& context,
                                                                      const GetResourceInstanceOptions* options);
  // Returns the instance as decoded from the PATCH reply.
  Result<core::Reply<ResourceInstance>> UpdateResourceInstance(const UpdateResourceInstanceOptions* options);
  Result<core::Reply<ResourceInstance>> UpdateResourceInstanceWithContext(const http::Context& context,
                                                                         const UpdateResourceInstanceOptions* options);
};

// Builds the client on the resource controller's default URL unless options.URL replaces it.
Result<std::shared_ptr<ResourceControllerV2>> NewResourceControllerV2(const ResourceControllerV2Options& options);

}  // namespace monitoring::platformservices::resourcecontrollerv2
