#include "commands/service_instances.hpp"

#include "api/monitoring_api.hpp"
#include "commands/actions.hpp"
#include "commands/failure_text.hpp"
#include "commands/targeting.hpp"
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

}  // namespace

void PrintServiceInstanceRows(sdk::terminal::UI& ui, std::vector<models::InstanceRow> rows, const std::string& format,
                              bool quiet) {
  if (format != "quiet" && !quiet) ui.Ok();
  std::vector<std::string> headers;
  const bool wide = format == "wide";
  if (wide) headers = {i18n::T("t_table_col_id"), i18n::T("t_table_col_guid"), i18n::T("t_table_col_resource_id")};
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
    cells.reserve(wide ? 8 : 5);
    if (wide) {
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

void PrintServiceInstanceTable(sdk::terminal::UI& ui, const ScanResult& result, const std::string& format,
                               bool quiet) {
  std::vector<models::InstanceRow> rows;
  rows.reserve(result.Items.size());
  for (const auto& item : result.Items) rows.push_back(api::ItemRow(item, format == "wide"));
  PrintServiceInstanceRows(ui, std::move(rows), format, quiet);
}

void PrintServiceInstanceJSON(sdk::terminal::UI& ui, const ScanResult& result, const std::string&) {
  // "<", ">" and "&" are written as they are: this output is for people and
  // scripts, not for embedding in HTML.
  ui.Say(text::ToJSONText(platformservices::globalsearchv2::ItemsToJSON(result.Items),
                          {.indent = true, .escapeHTML = false, .escapeDELAndC1 = true}));
}

Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  // --output arrives checked and in lower case. Quiet drops the progress line
  // and "OK", nothing else: with --output json the JSON is still printed.
  const std::string output = ctx.String("output");
  const bool quiet = ctx.Bool("quiet");
  const std::string format = quiet && output != "json" ? std::string("quiet") : output;
  const std::string region = GetTargetRegion(context, ctx);
  const std::string group = GetTargetResourceGroup(context, ctx);
  auto groupID = GetTargetResourceGroupID(context, ctx);
  if (!quiet && output != "json") {
    ui.Say(i18n::T("Listing service instances for %s region and for %s resource group(s)..."),
           EntityNameColor(text::Visible(scopeText(region))), EntityNameColor(text::Visible(scopeText(group))));
  }
  if (!groupID) {
    ui.Failed("%s", i18n::T("t_output_something_went_wrong") + " " + FailureText(groupID.error()));
    return Fail(groupID.error());
  }
  models::ListingOptions options{.Type = "SI",
                                 .ServiceName = "all",
                                 .InstanceName = "",
                                 .Region = region,
                                 .ResourceGroupID = *groupID,
                                 .Output = format};
  auto failed = [&](const Error& error) {
    ui.Failed("%s", i18n::T("t_output_something_went_wrong") + " " + FailureText(error));
    return Fail(error);
  };
  // Each page is decoded as it arrives into only what this output needs.
  if (output == "json") {
    auto json = api::ListServiceInstanceJSON(context, options);
    if (!json) return failed(json.error());
    // What Say writes for the whole text, piece by piece.
    std::ostream& out = ui.Writer();
    for (const auto& piece : *json) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    out << '\n';
    out.flush();
    return {};
  }
  auto rows = api::ListServiceInstanceRows(context, options, output == "wide");
  if (!rows) return failed(rows.error());
  PrintServiceInstanceRows(ui, std::move(*rows), output, quiet);
  return {};
}

}  // namespace monitoring::commands
