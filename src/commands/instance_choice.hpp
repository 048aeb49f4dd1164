#pragma once
// Which instance --name chooses. Instance names are not unique in an
// account: the same name can stand in two resource groups or two regions,
// and a search for a name may also answer instances whose names only
// contain it. A command that acts on "the" instance of a name must never
// take one of several on a guess:
//
//   1. a GUID or CRN in --name chooses that instance;
//   2. otherwise only hits whose name is exactly --name count;
//   3. several of them: the one in the resource group the host targets,
//      when exactly one is there;
//   4. otherwise the command refuses and lists the candidates (name, GUID,
//      resource group, region), so that the user can name one by its GUID.

#include <string>
#include <string_view>
#include <vector>

#include "api/monitoring_api.hpp"
#include "api/platform.hpp"
#include "api/search_items.hpp"
#include "base/error.hpp"
#include "commands/live_progress.hpp"
#include "models/monitoring_records.hpp"
#include "sdk/plugin/context.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

// A search hit --name may mean, read once.
struct InstanceCandidate {
  const api::ResultItem* item = nullptr;
  models::JSONDoc doc;
  std::string name;    // the item's "name" property ("<nil>" when absent)
  std::string region;  // the item's "region" property
};

// The hits `wanted` names: the instance whose GUID or CRN it is, else every
// hit whose name is exactly `wanted`, in the result's order. An instance the
// result holds twice (the search index between two pages) counts once.
std::vector<InstanceCandidate> NamedInstances(const api::ScanResult& result,
                                              std::string_view wanted);

// The one instance the search result leaves for `wanted` (rules above).
// Without one the failure is reported on `ui`: no hit is the no-instance
// failure for `region`; several are the refusal listing them. Telling them
// apart may list the account's resource groups (with a live line when
// `showsProgress`).
Result<InstanceCandidate> ChooseInstance(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context,
                                         api::Platform& platform,
                                         const api::ScanResult& result,
                                         const std::string& wanted, const std::string& region, ProgressShown showsProgress);

}  // namespace monitoring::commands
