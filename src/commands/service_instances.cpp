#include "commands/service_instances.hpp"

#include "api/monitoring_api.hpp"
#include "api/search_items.hpp"
#include "commands/failure_report.hpp"
#include "commands/flags.hpp"
#include "commands/live_progress.hpp"
#include "commands/targeting.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/json_text.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

using sdk::terminal::EntityNameColor;
using sdk::terminal::PromptColor;

namespace {

// "all" in the progress line is a scope, not a region or group name: the
// reader sees the word of the locale's own sentence (English stays "all").
std::string scopeText(const std::string& target) {
  return target == "all" ? i18n::T("t_output_scope_all") : target;
}

// What the command line asks the listing for.
struct ListingRequest {
  std::string output;  // "", "json" or "wide", checked and lower-cased by the flag
  bool quiet = false;
  std::string format;  // output, or "quiet" for a quiet table
  std::string region;
  std::string group;
};

ListingRequest readListingRequest(sdk::plugin::PluginContext& context, const sdk::cli::Context& ctx) {
  ListingRequest request;
  request.output = ctx.String("output");
  // Quiet drops the progress line and "OK", nothing else: with --output json
  // the JSON is still printed.
  request.quiet = ctx.Bool("quiet");
  request.format = request.quiet && request.output != "json" ? std::string(quiet) : request.output;
  request.region = GetTargetRegion(context, ctx);
  request.group = GetTargetResourceGroup(context, ctx);
  return request;
}

// Each page is decoded as it arrives into only what the output needs.
Status printJSONListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& options) {
  auto printed = PrintServiceInstanceJSON(ui, [&](const auto& nextPage, const auto& declined) {
    return api::ListServiceInstanceJSON(platform, options, nextPage, declined);
  });
  if (!printed) return ReportListingFailure(ui, printed.error());
  return {};
}

// One line per instance with the wide table's columns, one tab between
// them, nothing else: the form for cut, awk and while-read loops. A value is
// written as the table shows it, made visible, so a tab or line break inside
// it can never add a column or a line.
Status printTSVListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& options) {
  auto rows = api::ListServiceInstanceRows(platform, options, /*wide=*/true);
  if (!rows) return ReportListingFailure(ui, rows.error());
  std::ostream& out = ui.Writer();
  std::string line;
  for (auto& row : *rows) {
    line.clear();
    for (const std::string* cell : {&row.ID, &row.GUID, &row.ResourceID, &row.Name, &row.Region, &row.State,
                                    &row.ServiceName}) {
      line += text::Visible(std::string_view(*cell));
      line += '\t';
    }
    // The fixed English word, as in the table.
    line += row.DefaultReceiver ? "Enabled\n" : "\n";
    out << line;
  }
  out.flush();
  return {};
}

Status printTableListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& options,
                         const ListingRequest& request) {
  Result<std::vector<models::InstanceRow>> rows;
  {
    // The count of what the pages brought so far, gone before anything is printed.
    ListingProgress progress(ShowsLiveProgress(request.quiet, request.output));
    rows = api::ListServiceInstanceRows(platform, options, request.output == wide(),
                                        [&](std::size_t found) { progress.Found(found); });
  }
  if (!rows) return ReportListingFailure(ui, rows.error());
  PrintServiceInstanceTable(ui, std::move(*rows), request.output, request.quiet);
  return {};
}

}  // namespace

const std::vector<sdk::cli::Flag>& ListServiceInstancesFlags() {
  using i18n::T;
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  static const std::vector<sdk::cli::Flag> flags{
      RegionFlag(),
      BoolFlag("all-regions", T("Use to list instances from across all regions.")),
      StringFlag(Names().ResourceGroupFlagName, T("t_flag_resource_group")),
      BoolFlag(Names().AllResourceGroupsFlagName, T("t_flag_all_resource_groups")),
      BoolFlag(Names().QuietFlagName, T("t_flag_quiet")),
      OutputFlag(),
  };
  return flags;
}

sdk::cli::Command MonitoringCommands::GetServiceInstancesMetadata() const {
  const auto& u = Usages();
  sdk::cli::Command command;
  command.Name = "service-instances";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_command_description");
  command.Usage = CommandPrefix() + u.ServiceInstancesCommandUsage + u.RegionUsage + u.AllRegionsUsage +
                  u.ResourceGroupUsage + u.AllResourceGroupsUsage + u.QuietUsage + u.OutputUsage;
  command.Flags = ListServiceInstancesFlags();
  Bind(command, *this, &ServiceInstancesAction);
  return command;
}

void PrintServiceInstanceTable(sdk::terminal::UI& ui, std::vector<models::InstanceRow> rows, const std::string& format,
                               bool quiet) {
  if (format != commands::quiet && !quiet) ui.Ok();
  std::vector<std::string> headers;
  const bool isWide = format == wide();
  if (isWide) headers = {i18n::T("t_table_col_id"), i18n::T("t_table_col_guid"), i18n::T("t_table_col_resource_id")};
  for (const char* id : {"t_table_col_name", "Region", "State", "Service Name", "Platform Metrics"}) {
    headers.push_back(i18n::T(id));
  }
  auto table = ui.Table(std::move(headers));
  if (rows.empty()) {
    ui.Say("%s", PromptColor(i18n::T("t_output_service_instances_not_found")));
    return;
  }
  for (auto& row : rows) {
    // The fixed English word, whatever the locale: scripts read this column.
    std::string platformMetrics = row.DefaultReceiver ? "Enabled" : "";
    std::vector<std::string> cells;
    cells.reserve(isWide ? 8 : 5);
    if (isWide) {
      cells.push_back(std::move(row.ID));
      cells.push_back(std::move(row.GUID));
      cells.push_back(std::move(row.ResourceID));
    }
    cells.push_back(std::move(row.Name));
    cells.push_back(std::move(row.Region));
    cells.push_back(std::move(row.State));
    cells.push_back(std::move(row.ServiceName));
    cells.push_back(std::move(platformMetrics));
    // Every cell is the platform's text: shown, never obeyed by the terminal.
    for (auto& cell : cells) cell = text::Visible(std::move(cell));
    table->Add(std::move(cells));
  }
  // The rows now live in the table only.
  std::vector<models::InstanceRow>().swap(rows);
  table->Print();
}

Status PrintServiceInstanceJSON(sdk::terminal::UI& ui, const JSONListing& list) {
  // One text per page: a page's text is written once into room made for it,
  // never copied again as the listing grows.
  std::vector<std::string> pages;
  bool anyItem = false;
  auto listed = list([&] { return &pages.emplace_back(); },
                     [&](std::string& json, const std::vector<platformservices::globalsearchv2::ResultItem>& items,
                         bool itemsBefore) {
                       // "<", ">" and "&" are written as they are: this output is
                       // for people and scripts, not for embedding in HTML.
                       const std::string text = text::ToJSONText(
                           platformservices::globalsearchv2::ItemsToJSON(items),
                           {.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true});
                       // The page as an indented array, without its brackets
                       // ("[" and "\n]\n"): the items with the separators they
                       // have in the whole list.
                       if (itemsBefore) json += ',';
                       json.append(text, 1, text.size() - 3);
                     });
  if (!listed) return listed;
  for (const auto& page : pages) anyItem = anyItem || !page.empty();
  // What Say writes for the whole text, piece by piece.
  std::ostream& out = ui.Writer();
  if (!anyItem) {
    out << "[]\n";
  } else {
    out << '[';
    for (const auto& page : pages) out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out << "\n]\n";
  }
  out.flush();
  return {};
}

Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  auto& platform = *commands.platform;
  const ListingRequest request = readListingRequest(context, ctx);
  // The group's identifier is looked up before the progress line, its
  // failure reported after it.
  auto groupID = [&] {
    WaitingSpinner waiting(ShowsLiveProgress(request.quiet, request.output),
                           i18n::T("t_progress_waiting_resource_groups"));
    return GetTargetResourceGroupID(context, platform, ctx);
  }();
  if (!request.quiet && request.output != "json" && request.output != "tsv") {
    ui.Say(i18n::T("Listing service instances for %s region and for %s resource group(s)..."),
           EntityNameColor(text::Visible(scopeText(request.region))),
           EntityNameColor(text::Visible(scopeText(request.group))));
  }
  if (!groupID) {
    if (const auto* unknown = AsResourceGroupNotFound(groupID.error())) {
      // The name is what the user typed or the host targets: shown, never obeyed.
      ui.Failed(i18n::T("t_resource_group_not_found"), EntityNameColor(text::Visible(unknown->name)));
      return Fail(groupID.error());
    }
    return ReportListingFailure(ui, groupID.error());
  }
  const models::ListingOptions options{.Type = "SI",
                                       .ServiceName = "all",
                                       .InstanceName = "",
                                       .Region = request.region,
                                       .ResourceGroupID = *groupID,
                                       .Output = request.format};
  if (request.output == "json") return printJSONListing(ui, platform, options);
  if (request.output == "tsv") return printTSVListing(ui, platform, options);
  return printTableListing(ui, platform, options, request);
}

}  // namespace monitoring::commands
