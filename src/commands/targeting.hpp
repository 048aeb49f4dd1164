#pragma once
// Which region and resource group a command works on: the flags first, then
// what the host targets, else everything.

#include <string>

#include "api/platform.hpp"
#include "base/error.hpp"
#include "sdk/cli/context.hpp"
#include "sdk/plugin/context.hpp"

namespace monitoring::commands {

// "all" with --all-regions; else a non-empty --region; else the targeted
// region; else "all".
std::string GetTargetRegion(sdk::plugin::PluginContext& context, const sdk::cli::Context& ctx);

// The same rule with --all-resource-groups, -g and the targeted group.
std::string GetTargetResourceGroup(sdk::plugin::PluginContext& context, const sdk::cli::Context& ctx);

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

// "*" for "all" (no service asked); otherwise FindResourceGroupID over the
// account's groups. A failed group listing is returned as the error.
Result<std::string> GetTargetResourceGroupID(sdk::plugin::PluginContext& context, api::Platform& platform,
                                             const sdk::cli::Context& ctx);

}  // namespace monitoring::commands
