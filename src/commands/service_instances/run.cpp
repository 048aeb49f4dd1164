#include "commands/service_instances/run.hpp"

#include "api/monitoring_api.hpp"
#include "commands/failure_report.hpp"
#include "commands/live_progress.hpp"
#include "commands/list_printer.hpp"
#include "commands/service_instances/columns.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::service_instances {

using sdk::terminal::EntityNameColor;

namespace {

// "all" in the progress line is a scope, not a region or group name: the
// reader sees the word of the locale's own sentence (English stays "all").
std::string scopeText(const std::string& target) {
  return target == "all" ? i18n::T("t_output_scope_all") : target;
}

// The JSON array of the items, printed once every page has come: a
// failure on a later page prints nothing.
Status printJSONListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& listing,
                        const Options& options) {
  JSONArrayPrinter json(ui, {.limit = options.limit});
  auto printed = api::ListServiceInstanceJSON(platform, listing, json, {.limit = options.limit});
  if (printed) printed = json.Print();
  if (!printed) return ReportListingFailure(ui, printed.error());
  return {};
}

// The table (plain or wide) and the tab-separated lines, which show the
// wide table's columns. Each page's rows go to the printer as the page
// arrives, so that the rows of only one page are ever held beside it: the
// table prints once every page has come, the lines of each page go out at
// once (a reader sees the first instances while the rest are still coming,
// and a failure later on leaves the lines already written, then "FAILED").
Status printRowListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& listing,
                       const Options& options) {
  const bool tsv = options.output == "tsv";
  const bool wide = tsv || options.output == "wide";
  const std::unique_ptr<RowPrinter> printer =
      tsv ? NewTSVPrinter(ui) : NewTablePrinter(ui, InstanceTableForm(wide, options.quiet));
  Result<std::vector<models::InstanceRow>> rows;
  {
    // The count of what the pages brought so far, gone before anything is printed.
    ListingProgress progress(ShowsLiveProgress(options.quiet, options.output, platform.Settings().Progress));
    rows = api::ListServiceInstanceRows(platform, listing, wide,
                                        {.limit = options.limit,
                                         .found = [&](std::size_t found) { progress.Found(found); },
                                         .rowsOfPage = [&](std::vector<models::InstanceRow>& page) {
                                           AddInstanceRows(*printer, page, wide);
                                           printer->EndPage();
                                         }});
  }
  if (!rows) return ReportListingFailure(ui, rows.error());
  return printer->Print();
}

}  // namespace

Status Run(const Options& options, Deps& deps) {
  auto& ui = deps.ui;
  auto& platform = deps.platform;
  const std::string region = GetTargetRegion(deps.session, options.allRegions, options.region);
  const std::string group = GetTargetResourceGroup(deps.session, options.allGroups, options.group);
  const ProgressShown progress = ShowsLiveProgress(options.quiet, options.output, platform.Settings().Progress);
  // The group's identifier is looked up before the progress line, its
  // failure reported after it.
  auto groupID = [&] {
    WaitingSpinner waiting(progress, i18n::T("t_progress_waiting_resource_groups"));
    return GetTargetResourceGroupID(platform, group);
  }();
  if (!options.quiet && options.output != "json" && options.output != "tsv") {
    ui.Say(i18n::T("Listing service instances for %s region and for %s resource group(s)..."),
           EntityNameColor(text::Visible(scopeText(region))), EntityNameColor(text::Visible(scopeText(group))));
  }
  if (!groupID) {
    if (const auto* unknown = AsResourceGroupNotFound(groupID.error())) {
      // The name is what the user typed or the host targets: shown, never obeyed.
      ui.Failed(i18n::T("t_resource_group_not_found"),
                EntityNameColor(text::Visible(unknown->name), sdk::terminal::Stream::Err));
      return Fail(groupID.error());
    }
    return ReportListingFailure(ui, groupID.error());
  }
  const models::ListingOptions listing{
      .Type = "SI", .ServiceName = "all", .Region = region, .ResourceGroupID = *groupID};
  if (options.output == "json") return printJSONListing(ui, platform, listing, options);
  return printRowListing(ui, platform, listing, options);
}

}  // namespace monitoring::commands::service_instances
