#include "commands/targeting.hpp"

#include "api/monitoring_api.hpp"
#include "sdk/configuration/records.hpp"
#include "text/go_format.hpp"
#include "text/unicode_case.hpp"

namespace monitoring::commands {
namespace {

// A command without an "all" flag (platform-metrics-receiver) simply never
// has it set.
std::string target(const sdk::cli::Context& ctx, const char* allFlag, const char* valueFlag,
                   const std::string& targeted) {
  if (ctx.IsSet(allFlag)) return "all";
  if (ctx.IsSet(valueFlag)) {
    std::string value = ctx.String(valueFlag);
    if (!value.empty()) return value;
  }
  if (!targeted.empty()) return targeted;
  return "all";
}

}  // namespace

std::string GetTargetRegion(sdk::plugin::PluginContext& context, const sdk::cli::Context& ctx) {
  return target(ctx, "all-regions", "region", context.CurrentRegion().Name);
}

std::string GetTargetResourceGroup(sdk::plugin::PluginContext& context, const sdk::cli::Context& ctx) {
  return target(ctx, "all-resource-groups", "g", context.CurrentResourceGroup().Name);
}

Result<std::string> FindResourceGroupID(const platformservices::resourcemanagerv2::ResourceGroupList& groups,
                                        const std::string& name) {
  const platformservices::resourcemanagerv2::ResourceGroup* found = nullptr;
  for (const auto& candidate : groups.Resources) {
    if (candidate.Name && *candidate.Name == name) {
      found = &candidate;
      break;
    }
  }
  if (!found) {
    for (const auto& candidate : groups.Resources) {
      if (candidate.Name && text::EqualFoldUnicode(*candidate.Name, name)) {
        found = &candidate;
        break;
      }
    }
  }
  if (!found) return Fail("resource group " + name + " not found", ErrorKind::NotFound, ResourceGroupNotFound{name});
  if (!found->ID || found->ID->empty()) {
    return Fail(text::Format("the resource manager listed the resource group %q without an ID",
                             *found->Name),
                ErrorKind::Decode);
  }
  return *found->ID;
}

Result<std::string> GetTargetResourceGroupID(sdk::plugin::PluginContext& context, api::Platform& platform,
                                             const sdk::cli::Context& ctx) {
  const std::string group = GetTargetResourceGroup(context, ctx);
  if (group == "all") return std::string("*");
  auto groups = api::GetAllResourceGroups(platform);
  if (!groups) return Fail(groups.error());
  static const platformservices::resourcemanagerv2::ResourceGroupList kNone;
  return FindResourceGroupID(groups->result ? *groups->result : kNone, group);
}

const ResourceGroupNotFound* AsResourceGroupNotFound(const Error& error) {
  return std::any_cast<ResourceGroupNotFound>(&error.payload);
}

}  // namespace monitoring::commands
