#pragma once
// Filtering and printing of the alerts of one monitoring instance.

#include <functional>
#include <string>

#include "base/error.hpp"
#include "models/alerts_reader.hpp"
#include "models/monitoring_records.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

// The --enabled filter as a test of one alert, usable as the answer is read:
// none (an empty test) for "all"; otherwise an alert passes when its enabled
// state written as "true"/"false" equals the value.
models::AlertTest FilterAlertsByEnabled(const std::string& enabled);

// The --severity filter from the flag's value, as a test of one alert: the
// value is lower-cased and cut at commas, each piece trimmed of blanks and
// tabs, empty pieces dropped ("high, low" means the labels high and low).
// None (an empty test) when no piece is left or any piece is "all";
// otherwise an alert passes when its lower-cased label is one of the pieces.
models::AlertTest FilterAlertsBySeverity(const std::string& severity);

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

}  // namespace monitoring::commands
