#pragma once
// service-instances: the account's monitoring instances as a table, a wide
// table or JSON: its definition (MonitoringCommands::GetServiceInstancesMetadata),
// flags, action and output.

#include <functional>
#include <string>
#include <vector>

#include "api/monitoring_api.hpp"
#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "models/monitoring_records.hpp"
#include "models/search_page_reader.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

const std::vector<sdk::cli::Flag>& ListServiceInstancesFlags();

// Lists as the command line asks, after the session checks.
Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context& context);

// The table of the rows decoded from the pages; the rows move into the
// table. format: "quiet", "json", "wide" or empty (plain table). Quiet drops
// only the "OK": a quiet wide listing is still wide.
void PrintServiceInstanceTable(sdk::terminal::UI& ui, std::vector<models::InstanceRow> rows, const std::string& format,
                               bool quiet = false);

// The found items as the indented JSON array ("[]" for none; "<", ">" and
// "&" kept as they are), written page by page as api::ListServiceInstanceJSON
// hands the pages over: one text per page, never copied into one growing
// text. `list` runs that listing with the two callbacks it is given; when it
// fails, nothing is printed and its failure is returned.
using JSONListing = std::function<Status(const std::function<std::string*()>& nextPage,
                                         const api::DeclinedJSONPage& declined)>;
Status PrintServiceInstanceJSON(sdk::terminal::UI& ui, const JSONListing& list);

}  // namespace monitoring::commands
