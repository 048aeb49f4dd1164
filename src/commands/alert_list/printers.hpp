#pragma once
// The outputs of alert list: the alerts of one instance as a table, JSON
// or tab-separated lines, each through the listing printer of its form
// (commands/list_printer.hpp).

#include <functional>
#include <string>

#include "base/error.hpp"
#include "models/alerts_reader.hpp"
#include "models/monitoring_records.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands::alert_list {

// Where the printers get the alerts: the source hands each alert to `add` as
// it is read and calls `restart` when the reading starts over (the alerts
// added so far are then forgotten). When it fails, the printer prints
// nothing and returns its failure.
using AlertSource =
    std::function<Status(const models::AlertVisitor& add, const std::function<void()>& restart)>;

// "OK" (unless quiet), then "No alerts found." or the table of enabled
// state, severity, name and condition (the texts made visible). The table
// keeps the texts it prints and nothing else of the alerts.
Status PrintAlertListTable(sdk::terminal::UI& ui, bool quiet, const AlertSource& source);

// The alert list as indented JSON ("<", ">" and "&" kept as they are); []
// when no alert comes. Only the text is kept, never the alerts.
Status PrintAlertListJSON(sdk::terminal::UI& ui, const AlertSource& source);

// The alerts as tab-separated lines (enabled state, severity, name,
// condition, as the table shows them), nothing else: no header, no "OK", no
// padding. Values are made visible, so every line has exactly four columns.
Status PrintAlertListTSV(sdk::terminal::UI& ui, const AlertSource& source);

}  // namespace monitoring::commands::alert_list
