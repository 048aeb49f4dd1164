#include "commands/instance_choice.hpp"

#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "api/monitoring_api.hpp"
#include "api/search_items.hpp"
#include "commands/failure_report.hpp"
#include "commands/live_progress.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/table.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

namespace rm = platformservices::resourcemanagerv2;

namespace {

// The group an instance lives in, as its document names it, else as the item does.
std::string groupIDOf(const InstanceCandidate& candidate) {
  if (!candidate.doc.ResourceGroupID.empty()) return candidate.doc.ResourceGroupID;
  const std::string* id = api::ItemTextProperty(*candidate.item, "resource_group_id");
  return id ? *id : std::string();
}

bool isIdentifierOf(const api::ResultItem& item, const models::JSONDoc& doc, std::string_view wanted) {
  if (wanted.empty()) return false;
  return doc.GUID == wanted || doc.CRN == wanted || doc.ID == wanted || (item.CRN && *item.CRN == wanted);
}

InstanceCandidate candidateOf(const api::ResultItem& item, models::JSONDoc doc) {
  return {&item, std::move(doc), api::ItemProperty(item, "name"), api::ItemProperty(item, "region")};
}

// The account's resource groups, listed once and only when the candidates
// need telling apart.
class GroupList {
 public:
  GroupList(api::Platform& platform, ProgressShown showsProgress) : platform_(platform), showsProgress_(showsProgress) {}

  Result<const rm::ResourceGroupList*> Get() {
    if (!groups_) {
      WaitingSpinner waiting(showsProgress_, i18n::T("t_progress_waiting_resource_groups"));
      auto listed = api::GetAllResourceGroups(platform_);
      if (!listed) return Fail(listed.error());
      groups_ = listed->result ? std::move(*listed->result) : rm::ResourceGroupList{};
    }
    return &*groups_;
  }

 private:
  api::Platform& platform_;
  ProgressShown showsProgress_;
  std::optional<rm::ResourceGroupList> groups_;
};

// The identifier of the group the host targets: the one it stored, else the
// one its name finds. Empty when it targets none or names a group the
// account does not have (nothing to prefer, not a failure).
Result<std::string> targetedGroupID(sdk::plugin::PluginContext& context, GroupList& groups) {
  const sdk::configuration::ResourceGroup targeted = context.CurrentResourceGroup();
  if (!targeted.GUID.empty()) return targeted.GUID;
  if (targeted.Name.empty()) return std::string();
  auto listed = groups.Get();
  if (!listed) return Fail(listed.error());
  auto id = FindResourceGroupID(**listed, targeted.Name);
  if (!id && AsResourceGroupNotFound(id.error())) return std::string();
  return id;
}

// The refusal: which instances the name stands for, one line each.
std::string notUniqueText(const std::vector<InstanceCandidate>& candidates, const std::string& wanted,
                          GroupList& groups) {
  // The group names only help the reader; the ID names the group as well,
  // so a group listing that fails here leaves the IDs in their place.
  std::unordered_map<std::string, std::string> groupNames;
  if (auto listed = groups.Get()) {
    for (const auto& group : (*listed)->Resources) {
      if (group.ID && group.Name) groupNames.emplace(*group.ID, *group.Name);
    }
  }
  std::ostringstream lines;
  {
    auto table = sdk::terminal::NewTable(lines, {i18n::T("t_table_col_name"), i18n::T("t_table_col_guid"),
                                                 i18n::T("t_table_col_resource_group"), i18n::T("Region")});
    for (const auto& candidate : candidates) {
      const std::string groupID = groupIDOf(candidate);
      const auto name = groupNames.find(groupID);
      table->Add({text::Visible(candidate.name), text::Visible(candidate.doc.GUID),
                  text::Visible(name != groupNames.end() ? name->second : groupID), text::Visible(candidate.region)});
    }
    table->Print();
  }
  std::string listed = std::move(lines).str();
  if (!listed.empty() && listed.back() == '\n') listed.pop_back();
  // The name is what the user typed: shown, never obeyed by the terminal.
  return text::Format(i18n::T("t_output_instance_not_unique"),
                      sdk::terminal::EntityNameColor(text::Visible(wanted)), sdk::terminal::CommandColor("--name")) +
         "\n" + listed;
}

}  // namespace

std::vector<InstanceCandidate> NamedInstances(const api::ScanResult& result, std::string_view wanted) {
  std::vector<InstanceCandidate> named;
  std::unordered_set<std::string> seen;
  for (const auto& item : result.Items) {
    models::JSONDoc doc = api::ItemDocument(item);
    if (isIdentifierOf(item, doc, wanted)) return {candidateOf(item, std::move(doc))};
    const std::string* name = api::ItemTextProperty(item, "name");
    if (!name || *name != wanted) continue;
    // An instance without a GUID cannot be told from another one: each counts.
    if (!doc.GUID.empty() && !seen.insert(doc.GUID).second) continue;
    named.push_back(candidateOf(item, std::move(doc)));
  }
  return named;
}

Result<InstanceCandidate> ChooseInstance(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context,
                                         api::Platform& platform, const api::ScanResult& result,
                                         const std::string& wanted, const std::string& region, ProgressShown showsProgress) {
  std::vector<InstanceCandidate> candidates = NamedInstances(result, wanted);
  if (candidates.empty()) return ReportNoInstance(ui, wanted, region);
  if (candidates.size() == 1) return std::move(candidates.front());

  GroupList groups(platform, showsProgress);
  auto targeted = targetedGroupID(context, groups);
  if (!targeted) return ReportListingFailure(ui, targeted.error());
  if (!targeted->empty()) {
    const InstanceCandidate* inGroup = nullptr;
    std::size_t count = 0;
    for (const auto& candidate : candidates) {
      if (groupIDOf(candidate) != *targeted) continue;
      inGroup = &candidate;
      ++count;
    }
    if (count == 1) return *inGroup;
  }
  return ReportFailure(ui, notUniqueText(candidates, wanted, groups),
                       Error("more than one instance is named " + wanted, ErrorKind::Validation));
}

}  // namespace monitoring::commands
