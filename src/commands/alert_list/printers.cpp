#include "commands/alert_list/printers.hpp"

#include <memory>
#include <string_view>
#include <vector>

#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/json_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::alert_list {

using sdk::terminal::PromptColor;

namespace {

// The table, the JSON text and the tab-separated lines are filled one alert
// at a time while the answer is read, and printed once it is whole.
class AlertListTable {
 public:
  // Quiet leaves out the "OK".
  AlertListTable(sdk::terminal::UI& ui, bool quiet);
  // Adds a row for the alert (its texts made visible).
  void Add(const models::Alert& alert);
  // Forgets every row added so far.
  void Restart();
  void Print();

 private:
  sdk::terminal::UI& ui_;
  bool quiet_;
  std::unique_ptr<sdk::terminal::Table> table_;
  std::size_t rows_ = 0;
  std::string scratch_[3];  // texts that had to be made visible
};

class AlertListJSON {
 public:
  AlertListJSON();
  AlertListJSON(const AlertListJSON&) = delete;  // the writer writes into text_
  AlertListJSON& operator=(const AlertListJSON&) = delete;
  // Appends the alert's object.
  void Add(const models::Alert& alert);
  // Forgets every alert added so far.
  void Restart();
  void Print(sdk::terminal::UI& ui);

 private:
  // The text so far: full blocks of about kJSONBlock bytes, then the block
  // the writer fills. A list of many thousand alerts never grows one text by
  // copying it into ever larger room.
  std::vector<std::string> blocks_;
  std::string text_;
  std::size_t count_ = 0;
  text::JSONTextWriter writer_;
};

class AlertListTSV {
 public:
  void Add(const models::Alert& alert);
  void Restart();
  void Print(sdk::terminal::UI& ui);

 private:
  std::string text_;
};

// Fills `sink` from the source and prints it when the source succeeds.
template <typename Sink, typename... PrintArgs>
Status fillAndPrint(Sink& sink, const AlertSource& source, PrintArgs&... printArgs) {
  auto listed = source([&](const models::Alert& alert) { sink.Add(alert); }, [&] { sink.Restart(); });
  if (!listed) return listed;
  sink.Print(printArgs...);
  return {};
}

}  // namespace

Status PrintAlertListTable(sdk::terminal::UI& ui, bool quiet, const AlertSource& source) {
  AlertListTable table(ui, quiet);
  return fillAndPrint(table, source);
}

Status PrintAlertListJSON(sdk::terminal::UI& ui, const AlertSource& source) {
  AlertListJSON json;
  return fillAndPrint(json, source, ui);
}

Status PrintAlertListTSV(sdk::terminal::UI& ui, const AlertSource& source) {
  AlertListTSV tsv;
  return fillAndPrint(tsv, source, ui);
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

namespace {

// The writer leaves "<", ">" and "&" as they are instead of escaping and
// undoing it; a terminal never gets a raw DEL, C1 control or bidirectional
// override.
constexpr text::JsonTextOptions kAlertJSON{
    .indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true};

// A block of the JSON text is closed after the alert that fills it.
constexpr std::size_t kJSONBlock = std::size_t{1} << 20;

}  // namespace

// Each alert is an element of the indented top list, whose brackets Print
// writes; its members keep the record's order.
AlertListJSON::AlertListJSON() : writer_(kAlertJSON, /*depth=*/1) {
  writer_.KeepMemberOrder();
  writer_.WriteTo(text_);
}

void AlertListJSON::Add(const models::Alert& alert) {
  if (text_.size() >= kJSONBlock) {
    blocks_.push_back(std::move(text_));
    text_ = std::string();
    text_.reserve(kJSONBlock + kJSONBlock / 8);
  }
  text_.append(count_++ == 0 ? "[\n  " : ",\n  ");
  writer_.BeginObject();
  writer_.Key("type");
  writer_.String(alert.Type);
  writer_.Key("name");
  writer_.String(alert.NAME);
  writer_.Key("enabled");
  writer_.Bool(alert.Enabled);
  writer_.Key("severityLabel");
  writer_.String(alert.SeverityLabel);
  writer_.Key("condition");
  writer_.String(alert.Condition);
  writer_.EndObject();
}

void AlertListJSON::Restart() {
  blocks_.clear();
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
  for (const std::string& block : blocks_) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out.flush();
  Restart();
}

void AlertListTSV::Add(const models::Alert& alert) {
  text_.append(alert.Enabled ? "True\t" : "False\t");
  text::AppendTSVField(text_, alert.SeverityLabel);
  text_.push_back('\t');
  text::AppendTSVField(text_, alert.NAME);
  text_.push_back('\t');
  text::AppendTSVField(text_, alert.Condition);
  text_.push_back('\n');
}

void AlertListTSV::Restart() { text_.clear(); }

void AlertListTSV::Print(sdk::terminal::UI& ui) {
  std::ostream& out = ui.Writer();
  out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out.flush();
  Restart();
}

}  // namespace monitoring::commands::alert_list
