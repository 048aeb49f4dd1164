#pragma once
// Which region and resource group a command works on: the flags first, then
// what the host targets, else everything.

#include <optional>
#include <string>

#include "api/platform.hpp"
#include "base/error.hpp"
#include "sdk/plugin/context.hpp"

namespace monitoring::commands {

// "all" when every region is asked for (--all-regions); else the region
// given (--region) when it is not empty; else the region the session
// targets; else "all". Every command resolves its region by this rule.
std::string GetTargetRegion(sdk::plugin::PluginContext& session, bool allRegions,
                            const std::optional<std::string>& region);

// The same rule with every group (--all-resource-groups), the group given
// (-g) and the group the session targets.
std::string GetTargetResourceGroup(sdk::plugin::PluginContext& session, bool allGroups,
                                   const std::optional<std::string>& group);

// The mark of an error that says no group of the account has the targeted
// name: searching with an empty group identifier would find nothing and
// look like an empty group.
struct ResourceGroupNotFound {
  std::string name;
};
const ResourceGroupNotFound* AsResourceGroupNotFound(const Error& error);

// The identifier of the group called `name`: the first group whose name is
// exactly `name`, else the first whose name matches ignoring case, so that
// "Default" and "default" side by side are both reachable. No such group is
// a ResourceGroupNotFound error; the group found without an identifier is an
// error too (searching with an empty identifier would find nothing and look
// like an empty group).
Result<std::string> FindResourceGroupID(const platformservices::resourcemanagerv2::ResourceGroupList& groups,
                                        const std::string& name);

// "*" for the group "all" (no service asked); otherwise FindResourceGroupID
// over the account's groups. A failed group listing is returned as the error.
Result<std::string> GetTargetResourceGroupID(api::Platform& platform, const std::string& group);

}  // namespace monitoring::commands
