/*
 * Resolves the region and resource group a command works on, and turns a group name into the
 * identifier that searches use. GetTargetRegion and GetTargetResourceGroup both go through target,
 * which takes the all switch first, then a non-empty flag value, then the session's current
 * target. GetTargetResourceGroupID then maps the resolved name and lists the account's groups only
 * when that name is not "all".
 */
#include "commands/targeting.hpp"

#include "api/monitoring_api.hpp"
#include "sdk/configuration/records.hpp"
#include "text/go_format.hpp"
#include "text/unicode_case.hpp"

namespace monitoring::commands {
namespace {

// For example, all false, an empty given and targeted "east" give "east". An empty given with an
// empty target falls through to "all", the same string the switch yields.
std::string target(bool all, const std::optional<std::string>& given, const std::string& targeted) {
  if (all) return "all";
  if (given && !given->empty()) return *given;
  if (!targeted.empty()) return targeted;
  return "all";
}

}  // namespace

std::string GetTargetRegion(sdk::plugin::PluginContext& session, bool allRegions,
                            const std::optional<std::string>& region) {
  return target(allRegions, region, session.CurrentRegion().Name);
}

std::string GetTargetResourceGroup(sdk::plugin::PluginContext& session, bool allGroups,
                                   const std::optional<std::string>& group) {
  return target(allGroups, group, session.CurrentResourceGroup().Name);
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
  // The exact pass covers the whole list before the case-folding pass starts. So an exact match
  // late in the list wins over a folded match earlier in it.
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

Result<std::string> GetTargetResourceGroupID(api::Platform& platform, const std::string& group) {
  // "All" is answered with "*" without listing groups, so a group literally named "all" cannot be
  // targeted by name.
  if (group == "all") return std::string("*");
  auto groups = api::GetAllResourceGroups(platform);
  if (!groups) return Fail(groups.error());
  // A listing that succeeded without a result is searched as an empty list. The name then ends in
  // a ResourceGroupNotFound error.
  static const platformservices::resourcemanagerv2::ResourceGroupList kNone;
  return FindResourceGroupID(groups->result ? *groups->result : kNone, group);
}

const ResourceGroupNotFound* AsResourceGroupNotFound(const Error& error) {
  return std::any_cast<ResourceGroupNotFound>(&error.payload);
}

}  // namespace monitoring::commands
