#include "commands/alert_list/printers.hpp"

#include <string_view>

#include "commands/list_printer.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::commands::alert_list {

namespace {

// An alert's cells in the columns of the table and the lines: enabled
// state, severity, name, condition.
void addRow(RowPrinter& printer, const models::Alert& alert) {
  const std::string_view cells[] = {alert.Enabled ? "True" : "False", alert.SeverityLabel, alert.NAME,
                                    alert.Condition};
  printer.AddRow(cells);
}

// An alert as an element of the JSON array, its members in the record's order.
void writeElement(text::JSONValueSink& writer, const models::Alert& alert) {
  writer.BeginObject();
  writer.Key("type");
  writer.String(alert.Type);
  writer.Key("name");
  writer.String(alert.NAME);
  writer.Key("enabled");
  writer.Bool(alert.Enabled);
  writer.Key("severityLabel");
  writer.String(alert.SeverityLabel);
  writer.Key("condition");
  writer.String(alert.Condition);
  writer.EndObject();
}

// Fills `printer` from the source, one alert at a time while the answer is
// read, and prints it when the source succeeds. A restarted reading starts
// the printer afresh.
template <typename Add>
Status fillAndPrint(ListPrinter& printer, const AlertSource& source, const Add& add) {
  auto listed = source([&](const models::Alert& alert) { add(alert); }, [&] { printer.Restart(); });
  if (!listed) return listed;
  return printer.Print();
}

}  // namespace

Status PrintAlertListTable(sdk::terminal::UI& ui, bool quiet, const AlertSource& source) {
  const auto table = NewTablePrinter(ui, {.headers = {i18n::T("t_table_col_enabled"), i18n::T("t_table_col_severity"),
                                                      i18n::T("t_table_col_name"), i18n::T("t_table_col_condition")},
                                          .none = i18n::T("t_alert_list_not_found"),
                                          .quiet = quiet});
  return fillAndPrint(*table, source, [&](const models::Alert& alert) { addRow(*table, alert); });
}

Status PrintAlertListJSON(sdk::terminal::UI& ui, const AlertSource& source) {
  // The answer is in memory whole: its text stays there too.
  JSONArrayPrinter json(ui, {.keepMemberOrder = true, .inMemory = true});
  return fillAndPrint(json, source, [&](const models::Alert& alert) { writeElement(json.Element(), alert); });
}

Status PrintAlertListTSV(sdk::terminal::UI& ui, const AlertSource& source) {
  const auto lines = NewTSVPrinter(ui);
  return fillAndPrint(*lines, source, [&](const models::Alert& alert) { addRow(*lines, alert); });
}

}  // namespace monitoring::commands::alert_list
