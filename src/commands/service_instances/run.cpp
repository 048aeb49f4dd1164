#include "commands/service_instances/run.hpp"

#include "api/monitoring_api.hpp"
#include "commands/failure_report.hpp"
#include "commands/live_progress.hpp"
#include "commands/service_instances/printers.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/json_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::service_instances {

using sdk::terminal::EntityNameColor;

namespace {

// "all" in the progress line is a scope, not a region or group name: the
// reader sees the word of the locale's own sentence (English stays "all").
std::string scopeText(const std::string& target) {
  return target == "all" ? i18n::T("t_output_scope_all") : target;
}

Status printJSONListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& listing,
                        const Options& options) {
  auto printed = PrintServiceInstanceJSON(
      ui,
      [&](models::ItemSink& items) {
        return api::ListServiceInstanceJSON(platform, listing, items, {.limit = options.limit});
      },
      options.limit);
  if (!printed) return ReportListingFailure(ui, printed.error());
  return {};
}

// One line per instance with the wide table's columns, one tab between
// them, nothing else: the form for cut, awk and while-read loops. A value is
// written as the table shows it, made visible with its backslashes doubled
// (text::AppendTSVField), so a tab or line break inside it can never add a
// column or a line, and every escape reads back as what it stands for. Each
// page's lines go out as the page arrives: a reader sees the first instances
// while the rest are still coming, and a failure later on leaves the lines
// already written, then "FAILED".
Status printTSVListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& listing,
                       const Options& options) {
  std::ostream& out = ui.Writer();
  std::string lines;
  auto writePage = [&](std::vector<models::InstanceRow>& rows) {
    lines.clear();
    for (auto& row : rows) {
      for (const std::string* cell : {&row.ID, &row.GUID, &row.ResourceID, &row.Name, &row.Region, &row.State,
                                      &row.ServiceName}) {
        text::AppendTSVField(lines, *cell);
        lines += '\t';
      }
      // The fixed English word, as in the table.
      lines += row.DefaultReceiver ? "Enabled\n" : "\n";
    }
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    out.flush();
  };
  auto listed = api::ListServiceInstanceRows(platform, listing, /*wide=*/true,
                                             {.limit = options.limit, .rowsOfPage = writePage});
  if (!listed) return ReportListingFailure(ui, listed.error());
  return {};
}

Status printTableListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& listing,
                         const Options& options) {
  // Each page's rows go into the table as the page arrives, so that the
  // rows of only one page are ever held beside it; nothing is printed until
  // every page has come.
  const bool wide = options.output == "wide";
  InstanceTable table(ui, wide);
  Result<std::vector<models::InstanceRow>> rows;
  {
    // The count of what the pages brought so far, gone before anything is printed.
    ListingProgress progress(ShowsLiveProgress(options.quiet, options.output, platform.Settings().Progress));
    rows = api::ListServiceInstanceRows(platform, listing, wide,
                                        {.limit = options.limit,
                                         .found = [&](std::size_t found) { progress.Found(found); },
                                         .rowsOfPage = [&](std::vector<models::InstanceRow>& page) { table.Add(page); }});
  }
  if (!rows) return ReportListingFailure(ui, rows.error());
  table.Print(options.quiet);
  return {};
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
  if (options.output == "tsv") return printTSVListing(ui, platform, listing, options);
  return printTableListing(ui, platform, listing, options);
}

}  // namespace monitoring::commands::service_instances
