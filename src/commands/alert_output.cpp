#include "commands/alert_output.hpp"

#include <algorithm>

#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/json_text.hpp"
#include "text/visible.hpp"
#include "commands/case_folding.hpp"

namespace monitoring::commands {

using sdk::terminal::PromptColor;

models::Alerts FilterAlertsByEnabled(const AlertList& alerts, const std::string& enabled) {
  if (enabled == "all") return models::Alerts{alerts};
  models::Alerts filtered;
  if (!alerts) return filtered;
  for (const auto& alert : *alerts) {
    if ((alert.Enabled ? "true" : "false") != enabled) continue;
    if (!filtered.alerts) filtered.alerts.emplace();
    filtered.alerts->push_back(alert);
  }
  return filtered;
}

models::Alerts FilterAlertsBySeverity(const AlertList& alerts, std::vector<std::string>& severity) {
  if (!severity.empty() && severity.front() == "all") return models::Alerts{alerts};
  std::sort(severity.begin(), severity.end());
  models::Alerts filtered;
  if (!alerts) return filtered;
  for (const auto& alert : *alerts) {
    if (!std::binary_search(severity.begin(), severity.end(), ToLower(alert.SeverityLabel))) continue;
    if (!filtered.alerts) filtered.alerts.emplace();
    filtered.alerts->push_back(alert);
  }
  return filtered;
}

void PrintAlertListTable(AlertList alerts, sdk::terminal::UI& ui) {
  AlertListTable table(ui);
  if (alerts) {
    for (const auto& alert : *alerts) table.Add(alert);
  }
  // The texts now live in the table only.
  alerts.reset();
  table.Print();
}

AlertListTable::AlertListTable(sdk::terminal::UI& ui) : ui_(ui) { Restart(); }

void AlertListTable::Restart() {
  table_ = ui_.Table({i18n::T("t_table_col_enabled"), i18n::T("t_table_col_severity"), i18n::T("t_table_col_name"),
                      i18n::T("t_table_col_condition")});
  rows_ = 0;
}

void AlertListTable::Add(const models::Alert& alert) {
  // The service's texts: shown, never obeyed by the terminal. Nearly all
  // need no change and go to the table as they are.
  const std::string* texts[] = {&alert.SeverityLabel, &alert.NAME, &alert.Condition};
  std::string_view cells[4] = {alert.Enabled ? "True" : "False"};
  for (int i = 0; i < 3; ++i) {
    if (text::NeedsVisible(*texts[i])) {
      scratch_[i] = text::Visible(std::string_view(*texts[i]));
      cells[i + 1] = scratch_[i];
    } else {
      cells[i + 1] = *texts[i];
    }
  }
  table_->AddRow(cells);
  ++rows_;
}

void AlertListTable::Print() {
  ui_.Ok();
  if (rows_ == 0) {
    ui_.Say("%s", PromptColor(i18n::T("t_alert_list_not_found")));
    return;
  }
  table_->Print();
}

Status PrintAlertListJSON(const models::Alerts& alerts, sdk::terminal::UI& ui) {
  // The records hold only texts and booleans, so encoding cannot fail; the
  // writer leaves "<", ">" and "&" as they are instead of escaping and undoing it.
  // No alert is an empty list, whether the service sent none or a filter
  // removed them all: scripts read [] and never null.
  const auto list = alerts.alerts ? models::ToJSON(alerts.alerts) : nlohmann::ordered_json::array();
  ui.Say(text::ToJSONText(list, {.indent = true, .escapeHTML = false, .escapeDELAndC1 = true}));
  return {};
}

}  // namespace monitoring::commands
