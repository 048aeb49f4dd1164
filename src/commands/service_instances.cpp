#include "commands/service_instances.hpp"

#include "api/monitoring_api.hpp"
#include "commands/actions.hpp"
#include "commands/failure_text.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/json_text.hpp"

namespace monitoring::commands {

using sdk::terminal::EntityNameColor;
using sdk::terminal::PromptColor;

models::JSONDoc ItemDocument(const ResultItem& item) {
  const nlohmann::json* doc = item.GetProperty("doc");
  return doc ? models::DecodeJSONDoc(*doc) : models::JSONDoc{};
}

const std::string* ItemTextProperty(const ResultItem& item, const std::string& name) {
  const nlohmann::json* value = item.GetProperty(name);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string ItemProperty(const ResultItem& item, const std::string& name) {
  const nlohmann::json* value = item.GetProperty(name);
  if (!value || value->is_null()) return "<nil>";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return text::FormatJSONNumber(value->get<double>());
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  return text::ToJSONText(*value, {.escapeHTML = false});
}

namespace {

// "all" in the progress line is a scope, not a region or group name: the
// reader sees the word of the locale's own sentence (English stays "all").
std::string scopeText(const std::string& target) {
  return target == "all" ? i18n::T("t_output_scope_all") : target;
}

}  // namespace

void PrintServiceInstanceTable(sdk::terminal::UI& ui, const ScanResult& result, const std::string& format,
                               bool quiet) {
  if (format != "quiet" && !quiet) ui.Ok();
  std::vector<std::string> headers;
  const bool wide = format == "wide";
  if (wide) headers = {i18n::T("t_table_col_id"), i18n::T("t_table_col_guid"), i18n::T("t_table_col_resource_id")};
  for (const char* id : {"t_table_col_name", "Region", "State", "Service Name", "Platform Metrics"}) {
    headers.push_back(i18n::T(id));
  }
  auto table = ui.Table(std::move(headers));
  if (result.Items.empty()) {
    ui.Say("%s", PromptColor(i18n::T("t_output_service_instances_not_found")));
    return;
  }
  for (const auto& item : result.Items) {
    const models::JSONDoc doc = ItemDocument(item);
    // The fixed English word, whatever the locale: scripts read this column.
    std::string platformMetrics = doc.Parameters.DefaultReceiver ? "Enabled" : "";
    std::vector<std::string> row;
    if (wide) row = {doc.ID, doc.GUID, ItemProperty(item, "resource_id")};
    row.insert(row.end(), {ItemProperty(item, "name"), ItemProperty(item, "region"), doc.State,
                           ItemProperty(item, "service_name"), std::move(platformMetrics)});
    table->Add(std::move(row));
  }
  table->Print();
}

void PrintServiceInstanceJSON(sdk::terminal::UI& ui, const ScanResult& result, const std::string&) {
  // "<", ">" and "&" are written as they are: this output is for people and
  // scripts, not for embedding in HTML.
  ui.Say(text::ToJSONText(platformservices::globalsearchv2::ItemsToJSON(result.Items),
                          {.indent = true, .escapeHTML = false}));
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
           EntityNameColor(scopeText(region)), EntityNameColor(scopeText(group)));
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
  auto found = api::GetAllServiceInstances(context, options);
  if (!found) {
    ui.Failed("%s", i18n::T("t_output_something_went_wrong") + " " + FailureText(found.error()));
    return Fail(found.error());
  }
  static const ScanResult kEmpty;
  const ScanResult& result = found->result ? *found->result : kEmpty;
  if (output == "json") {
    PrintServiceInstanceJSON(ui, result, output);
  } else {
    PrintServiceInstanceTable(ui, result, output, quiet);
  }
  return {};
}

}  // namespace monitoring::commands
