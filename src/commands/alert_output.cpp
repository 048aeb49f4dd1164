#include "commands/alert_output.hpp"

#include <algorithm>

#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/json_text.hpp"
#include "text/unicode_case.hpp"
#include "text/visible.hpp"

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
    if (!std::binary_search(severity.begin(), severity.end(), text::ToLowerUnicode(alert.SeverityLabel))) continue;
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

AlertListTable::AlertListTable(sdk::terminal::UI& ui, bool quiet) : ui_(ui), quiet_(quiet) { Restart(); }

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
  if (!quiet_) ui_.Ok();
  if (rows_ == 0) {
    ui_.Say("%s", PromptColor(i18n::T("t_alert_list_not_found")));
    return;
  }
  table_->Print();
}

Status PrintAlertListJSON(const models::Alerts& alerts, sdk::terminal::UI& ui) {
  AlertListJSON json;
  if (alerts.alerts) {
    for (const auto& alert : *alerts.alerts) json.Add(alert);
  }
  json.Print(ui);
  return {};
}

namespace {

// The writer leaves "<", ">" and "&" as they are instead of escaping and
// undoing it; a terminal never gets a raw DEL, C1 control or bidirectional
// override.
constexpr text::JsonTextOptions kAlertJSON{
    .indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true};

}  // namespace

void AlertListJSON::Add(const models::Alert& alert) {
  // The record's fields in their order, as the indented writer lays out an
  // object that is an element of the top list.
  text_.append(count_++ == 0 ? "[\n  {\n    \"type\": " : ",\n  {\n    \"type\": ");
  text::AppendJSONString(text_, alert.Type, kAlertJSON);
  text_.append(",\n    \"name\": ");
  text::AppendJSONString(text_, alert.NAME, kAlertJSON);
  text_.append(alert.Enabled ? ",\n    \"enabled\": true,\n    \"severityLabel\": "
                             : ",\n    \"enabled\": false,\n    \"severityLabel\": ");
  text::AppendJSONString(text_, alert.SeverityLabel, kAlertJSON);
  text_.append(",\n    \"condition\": ");
  text::AppendJSONString(text_, alert.Condition, kAlertJSON);
  text_.append("\n  }");
}

void AlertListJSON::Restart() {
  text_.clear();
  count_ = 0;
}

void AlertListJSON::Print(sdk::terminal::UI& ui) {
  // The records hold only texts and booleans, so encoding cannot fail. No
  // alert is an empty list, whether the service sent none or a filter
  // removed them all: scripts read [] and never null.
  text_.append(count_ == 0 ? "[]\n" : "\n]\n");
  // What Say writes for the whole text, without copying it.
  std::ostream& out = ui.Writer();
  out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out.flush();
  Restart();
}

void AlertListTSV::Add(const models::Alert& alert) {
  text_.append(alert.Enabled ? "True\t" : "False\t");
  text_.append(text::Visible(std::string_view(alert.SeverityLabel)));
  text_.push_back('\t');
  text_.append(text::Visible(std::string_view(alert.NAME)));
  text_.push_back('\t');
  text_.append(text::Visible(std::string_view(alert.Condition)));
  text_.push_back('\n');
}

void AlertListTSV::Restart() { text_.clear(); }

void AlertListTSV::Print(sdk::terminal::UI& ui) {
  std::ostream& out = ui.Writer();
  out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out.flush();
  Restart();
}

}  // namespace monitoring::commands
