#pragma once
// service-instances: the account's monitoring instances as a table, a wide
// table or JSON: its definition (MonitoringCommands::GetServiceInstancesMetadata),
// flags, action and output.

#include <string>

#include <vector>

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "models/monitoring_records.hpp"
#include "models/search_page_reader.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

using platformservices::globalsearchv2::ResultItem;
using platformservices::globalsearchv2::ScanResult;

const std::vector<sdk::cli::Flag>& ListServiceInstancesFlags();

// Lists as the command line asks, after the session checks.
Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context& context);

// format: "quiet", "json", "wide" or empty (plain table). Quiet drops only
// the "OK": a quiet wide listing is still wide.
void PrintServiceInstanceTable(sdk::terminal::UI& ui, const ScanResult& result, const std::string& format,
                               bool quiet = false);
// The table of rows already decoded from the pages; the rows move into the table.
void PrintServiceInstanceRows(sdk::terminal::UI& ui, std::vector<models::InstanceRow> rows, const std::string& format,
                              bool quiet = false);
void PrintServiceInstanceJSON(sdk::terminal::UI& ui, const ScanResult& result, const std::string& format);

}  // namespace monitoring::commands
