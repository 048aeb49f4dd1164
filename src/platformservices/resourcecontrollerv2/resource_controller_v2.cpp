/*
 * Decodes the resource controller's JSON into ResourceInstance and PlanHistoryItem records and
 * runs the get and update operations on one instance. Each plain method forwards to its
 * WithContext form with a background context. The WithContext forms check the options, build a
 * core::Operation on Service with the instance ID as the path parameter and the caller's headers,
 * and hand the reply to UnmarshalResourceInstance. An update sends a JSON body holding only the
 * fields the caller set.
 */
#include "platformservices/resourcecontrollerv2/resource_controller_v2.hpp"

#include "platformservices/common/endpoints.hpp"

namespace monitoring::platformservices::resourcecontrollerv2 {

// The three properties are read in order and the first failure is returned at once, so slot only
// receives a record whose properties all decoded.
Status UnmarshalPlanHistoryItem(const core::RawObject& raw, std::shared_ptr<PlanHistoryItem>& slot) {
  auto r = std::make_shared<PlanHistoryItem>();
  if (auto s = core::UnmarshalPrimitive(raw, "resource_plan_id", r->ResourcePlanID); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "start_date", r->StartDate); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "requestor_id", r->RequestorID); !s) return s;
  slot = std::move(r);
  return {};
}

// Same all-or-nothing contract as UnmarshalPlanHistoryItem, but over about thirty-five properties:
// the lambdas share one Status, and once it fails every later call does nothing, so no early
// return is needed on each line.
Status UnmarshalResourceInstance(const core::RawObject& raw, std::shared_ptr<ResourceInstance>& slot) {
  auto r = std::make_shared<ResourceInstance>();
  // Properties in their declared order; the first failure stops the record.
  Status s;
  // text, date, flag and map differ only in the field type they take, so each call picks the
  // matching UnmarshalPrimitive overload.
  auto text = [&](const char* name, std::optional<std::string>& field) {
    if (s) s = core::UnmarshalPrimitive(raw, name, field);
  };
  auto date = [&](const char* name, std::optional<core::DateTime>& field) {
    if (s) s = core::UnmarshalPrimitive(raw, name, field);
  };
  auto flag = [&](const char* name, std::optional<bool>& field) {
    if (s) s = core::UnmarshalPrimitive(raw, name, field);
  };
  auto map = [&](const char* name, std::map<std::string, nlohmann::json>& field) {
    if (s) s = core::UnmarshalPrimitive(raw, name, field);
  };
  text("id", r->ID);
  text("guid", r->GUID);
  text("crn", r->CRN);
  text("url", r->URL);
  text("name", r->Name);
  text("account_id", r->AccountID);
  text("resource_group_id", r->ResourceGroupID);
  text("resource_group_crn", r->ResourceGroupCRN);
  text("resource_id", r->ResourceID);
  text("resource_plan_id", r->ResourcePlanID);
  text("target_crn", r->TargetCRN);
  map("parameters", r->Parameters);
  text("state", r->State);
  text("type", r->Type);
  text("sub_type", r->SubType);
  flag("allow_cleanup", r->AllowCleanup);
  flag("locked", r->Locked);
  map("last_operation", r->LastOperation);
  text("dashboard_url", r->DashboardURL);
  // plan_history is a list of objects, so each element goes through UnmarshalPlanHistoryItem; it
  // tests s itself because no lambda covers a model list.
  if (s) s = core::UnmarshalModel(raw, "plan_history", r->PlanHistory, core::DecoderOf(&UnmarshalPlanHistoryItem));
  map("extensions", r->Extensions);
  text("resource_aliases_url", r->ResourceAliasesURL);
  text("resource_bindings_url", r->ResourceBindingsURL);
  text("resource_keys_url", r->ResourceKeysURL);
  date("created_at", r->CreatedAt);
  text("created_by", r->CreatedBy);
  date("updated_at", r->UpdatedAt);
  text("updated_by", r->UpdatedBy);
  date("deleted_at", r->DeletedAt);
  text("deleted_by", r->DeletedBy);
  date("scheduled_reclaim_at", r->ScheduledReclaimAt);
  text("scheduled_reclaim_by", r->ScheduledReclaimBy);
  date("restored_at", r->RestoredAt);
  text("restored_by", r->RestoredBy);
  // On any failure the partly filled record is dropped and slot keeps whatever it held before.
  if (!s) return s;
  slot = std::move(r);
  return {};
}

Result<core::Reply<ResourceInstance>> ResourceControllerV2::GetResourceInstance(
    const GetResourceInstanceOptions* options) {
  // Forwards with a background context, so the call has no caller-supplied context.
  return GetResourceInstanceWithContext(http::Context::Background(), options);
}

Result<core::Reply<ResourceInstance>> ResourceControllerV2::GetResourceInstanceWithContext(
    const http::Context& context, const GetResourceInstanceOptions* options) {
  // Validation runs before anything else; on failure its error is returned and no request is
  // built. The path parameter below reads *options->ID, so ID must be set by then.
  if (auto valid = core::ValidateStruct(options, "getResourceInstanceOptions"); !valid) return Fail(valid.error());
  return core::Operation(*Service, context, "GET", "/v2/resource_instances/{id}")
      .PathParam("id", *options->ID)
      .OptionHeaders(options->Headers)
      .Invoke(&UnmarshalResourceInstance);
}

Result<core::Reply<ResourceInstance>> ResourceControllerV2::UpdateResourceInstance(
    const UpdateResourceInstanceOptions* options) {
  // Forwards with a background context, like GetResourceInstance.
  return UpdateResourceInstanceWithContext(http::Context::Background(), options);
}

Result<core::Reply<ResourceInstance>> ResourceControllerV2::UpdateResourceInstanceWithContext(
    const http::Context& context, const UpdateResourceInstanceOptions* options) {
  if (auto valid = core::ValidateStruct(options, "updateResourceInstanceOptions"); !valid) return Fail(valid.error());
  // The body starts as an empty object, so options holding only an ID still send "{}". Unset
  // options are left out of the body rather than sent as null.
  nlohmann::json body = nlohmann::json::object();
  if (options->Name) body["name"] = *options->Name;
  if (options->Parameters) {
    // The map is copied key by key into a JSON object, so {"a": 1} goes out as "parameters": {"a":
    // 1}. A set but empty map still sends "parameters": {}.
    nlohmann::json parameters = nlohmann::json::object();
    for (const auto& [key, value] : *options->Parameters) parameters[key] = value;
    body["parameters"] = std::move(parameters);
  }
  if (options->ResourcePlanID) body["resource_plan_id"] = *options->ResourcePlanID;
  // Only presence is tested, so AllowCleanup set to false is sent as false.
  if (options->AllowCleanup) body["allow_cleanup"] = *options->AllowCleanup;
  return core::Operation(*Service, context, "PATCH", "/v2/resource_instances/{id}")
      .PathParam("id", *options->ID)
      .OptionHeaders(options->Headers)
      .JSONBody(std::move(body))
      .Invoke(&UnmarshalResourceInstance);
}

Result<std::shared_ptr<ResourceControllerV2>> NewResourceControllerV2(const ResourceControllerV2Options& options) {
  // Starts from the resource controller's default URL and uses the SplitLogWithDumps line, where
  // the resource manager client uses OneLogNoDumps.
  return common::NewServiceClient<ResourceControllerV2>(options, common::ResourceControllerURL(), core::CoreLine::SplitLogWithDumps);
}

}  // namespace monitoring::platformservices::resourcecontrollerv2
