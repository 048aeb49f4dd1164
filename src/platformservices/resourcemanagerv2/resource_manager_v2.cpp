/*
 * Decodes resource manager listings into ResourceGroup records and sends the listing request.
 * ListResourceGroups forwards to its WithContext form with a background context. That form
 * validates the options and sends GET /resource_groups with the account_id, date and start query
 * parameters. It insists on a "resources" member, then decodes the reply through
 * UnmarshalResourceGroupList, which decodes each element with UnmarshalResourceGroup. To read
 * further pages, a caller passes the start value from next_url back as Start.
 */
#include "platformservices/resourcemanagerv2/resource_manager_v2.hpp"

#include "platformservices/common/endpoints.hpp"

namespace monitoring::platformservices::resourcemanagerv2 {

// Properties are read in order, and the first failure ends decoding without touching slot.
Status UnmarshalResourceGroup(const core::RawObject& raw, std::shared_ptr<ResourceGroup>& slot) {
  auto r = std::make_shared<ResourceGroup>();
  if (auto s = core::UnmarshalPrimitive(raw, "id", r->ID); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "crn", r->CRN); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "account_id", r->AccountID); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "name", r->Name); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "state", r->State); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "default", r->Default); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "quota_id", r->QuotaID); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "quota_url", r->QuotaURL); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "payment_methods_url", r->PaymentMethodsURL); !s) return s;
  // Kept as raw JSON values, with no record type of their own.
  if (auto s = core::UnmarshalPrimitive(raw, "resource_linkages", r->ResourceLinkages); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "teams_url", r->TeamsURL); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "created_at", r->CreatedAt); !s) return s;
  if (auto s = core::UnmarshalPrimitive(raw, "updated_at", r->UpdatedAt); !s) return s;
  slot = std::move(r);
  return {};
}

// Decodes the resources list first, each element through UnmarshalResourceGroup, then next_url. A
// failure in either leaves slot unchanged.
Status UnmarshalResourceGroupList(const core::RawObject& raw, std::shared_ptr<ResourceGroupList>& slot) {
  auto r = std::make_shared<ResourceGroupList>();
  if (auto s = core::UnmarshalModel(raw, "resources", r->Resources, core::DecoderOf(&UnmarshalResourceGroup)); !s) {
    return s;
  }
  if (auto s = core::UnmarshalPrimitive(raw, "next_url", r->NextURL); !s) return s;
  slot = std::move(r);
  return {};
}

Result<core::Reply<ResourceGroupList>> ResourceManagerV2::ListResourceGroups(const ListResourceGroupsOptions* options) {
  // Forwards with a background context.
  return ListResourceGroupsWithContext(http::Context::Background(), options);
}

Result<core::Reply<ResourceGroupList>> ResourceManagerV2::ListResourceGroupsWithContext(
    const http::Context& context, const ListResourceGroupsOptions* options) {
  // On a validation failure its error is returned before any request is built.
  if (auto valid = core::ValidateStruct(options, "listResourceGroupsOptions"); !valid) return Fail(valid.error());
  // The path has no /v2 prefix because the default base URL already ends in /v2, so a URL override
  // has to carry that prefix itself.
  return core::Operation(*Service, context, "GET", "/resource_groups")
      .OptionHeaders(options->Headers)
      .QueryParam("account_id", options->AccountID)
      .QueryParam("date", options->Date)
      .QueryParam("start", options->Start)
      .RequireMember("resources")  // without it the listing is another document, not an empty one
      .Invoke(&UnmarshalResourceGroupList);
}

Result<std::shared_ptr<ResourceManagerV2>> NewResourceManagerV2(const ResourceManagerV2Options& options) {
  // Uses the OneLogNoDumps line, where the resource controller client uses SplitLogWithDumps.
  return common::NewServiceClient<ResourceManagerV2>(options, common::ResourceManagerURL(), core::CoreLine::OneLogNoDumps);
}

}  // namespace monitoring::platformservices::resourcemanagerv2
