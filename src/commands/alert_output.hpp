#pragma once
// Filtering and printing of the alerts of one monitoring instance.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "models/monitoring_records.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

using AlertList = std::optional<std::vector<models::Alert>>;

// "all" keeps the list as it is; otherwise the alerts whose enabled state
// written as "true"/"false" equals the value. The filtered list stays absent
// until an alert passes.
models::Alerts FilterAlertsByEnabled(const AlertList& alerts, const std::string& enabled);

// A first element "all" keeps the list. Otherwise the severity list is sorted
// in place and an alert passes when its lower-cased label is one of them.
models::Alerts FilterAlertsBySeverity(const AlertList& alerts, std::vector<std::string>& severity);

// "OK", then "No alerts found." or the table of enabled state, severity, name
// and condition. The texts of the alerts move into the table.
void PrintAlertListTable(AlertList alerts, sdk::terminal::UI& ui);

// The same table filled one alert at a time while the answer is read: the
// table keeps the texts it prints and nothing else of the alerts.
class AlertListTable {
 public:
  // Quiet leaves out the "OK".
  explicit AlertListTable(sdk::terminal::UI& ui, bool quiet = false);
  // Adds a row for the alert (its texts made visible).
  void Add(const models::Alert& alert);
  // Forgets every row added so far.
  void Restart();
  // What PrintAlertListTable prints for the alerts added.
  void Print();

 private:
  sdk::terminal::UI& ui_;
  bool quiet_;
  std::unique_ptr<sdk::terminal::Table> table_;
  std::size_t rows_ = 0;
  std::string scratch_[3];  // texts that had to be made visible
};

// The alert list as indented JSON ("<", ">" and "&" kept as they are); []
// for an absent or empty list.
Status PrintAlertListJSON(const models::Alerts& alerts, sdk::terminal::UI& ui);

// The same JSON text written one alert at a time while the answer is read:
// only the text is kept, never the alerts.
class AlertListJSON {
 public:
  // Appends the alert's object.
  void Add(const models::Alert& alert);
  // Forgets every alert added so far.
  void Restart();
  // What PrintAlertListJSON prints for the alerts added.
  void Print(sdk::terminal::UI& ui);

 private:
  std::string text_;
  std::size_t count_ = 0;
};

// The alerts as tab-separated lines (enabled state, severity, name,
// condition, as the table shows them), nothing else: no header, no "OK", no
// padding. Values are made visible, so every line has exactly four columns.
class AlertListTSV {
 public:
  void Add(const models::Alert& alert);
  void Restart();
  void Print(sdk::terminal::UI& ui);

 private:
  std::string text_;
};

}  // namespace monitoring::commands
