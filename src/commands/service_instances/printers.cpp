#include "commands/service_instances/printers.hpp"

#include "base/memory_advice.hpp"
#include "commands/spill_text.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/json_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::service_instances {

using sdk::terminal::PromptColor;

namespace {

// Each page is decoded as it arrives into only what the output needs.
// The JSON listing's text is kept until the listing is complete (a failure
// on a later page prints nothing), in memory up to a bound and beyond it in
// a temporary file (SpillText): a listing of any size holds a few pages at a
// time. The items are the elements of an indented array, its brackets
// written around them.
class JSONListingText final : public models::ItemSink {
 public:
  explicit JSONListingText(std::optional<std::size_t> limit) : limit_(limit) {}

  void BeginPage(std::size_t bytes) override {
    // The pages before are final.
    text_.Settle();
    std::string& tail = text_.Tail();
    pageStart_ = tail.size();
    itemsBeforePage_ = items_;
    // The indented text is a little longer than the compact page: room for
    // it at once, made ready in one call, saves copying the text as it grows
    // and taking its memory a fault at a time.
    tail.reserve(tail.size() + bytes + bytes / 2);
    PrepareLargeBuffer(tail);
    writer_.WriteTo(tail);
  }

  text::JSONValueSink& Item() override {
    // Past the limit (a service that sent more than was asked for), items
    // go nowhere.
    if (limit_ && items_ >= *limit_) return ignored_;
    if (!begun_) {
      begun_ = true;
      BeginPage(0);
    }
    std::string& tail = text_.Tail();
    if (items_++ > 0) tail += ',';
    tail += "\n  ";
    return writer_;
  }

  void DiscardPage() override {
    text_.Truncate(pageStart_);
    items_ = itemsBeforePage_;
    writer_.Reset();
  }

  // What Say writes for the whole text, piece by piece.
  Status Print(std::ostream& out) {
    if (items_ == 0) {
      out << "[]\n";
    } else {
      out << '[';
      if (auto written = text_.WriteTo(out); !written) return written;
      out << "\n]\n";
    }
    out.flush();
    return {};
  }

 private:
  // Takes a value and keeps nothing of it.
  struct Ignored final : text::JSONValueSink {
    void BeginObject() override {}
    void Key(std::string_view) override {}
    bool EndObject() override { return true; }
    void BeginArray() override {}
    void EndArray() override {}
    void String(std::string_view) override {}
    void Number(double) override {}
    void NumberText(std::string_view) override {}
    void Bool(bool) override {}
    void Null() override {}
  };

  std::optional<std::size_t> limit_;
  SpillText text_;
  // "<", ">" and "&" are written as they are: this output is for people and
  // scripts, not for embedding in HTML. DEL, the C1 controls and the
  // bidirectional controls are escapes: no raw CSI or OSC reaches a terminal
  // through it, and nothing reorders what it shows.
  text::JSONTextWriter writer_{{.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true},
                               /*depth=*/1};
  Ignored ignored_;
  bool begun_ = false;
  std::size_t pageStart_ = 0;
  std::size_t items_ = 0;
  std::size_t itemsBeforePage_ = 0;
};

}  // namespace

InstanceTable::InstanceTable(sdk::terminal::UI& ui, bool wide) : ui_(ui), wide_(wide) {
  std::vector<std::string> headers;
  if (wide_) headers = {i18n::T("t_table_col_id"), i18n::T("t_table_col_guid"), i18n::T("t_table_col_resource_id")};
  for (const char* id : {"t_table_col_name", "Region", "State", "Service Name", "Platform Metrics"}) {
    headers.push_back(i18n::T(id));
  }
  table_ = ui.Table(std::move(headers));
}

InstanceTable::~InstanceTable() = default;

void InstanceTable::Add(const std::vector<models::InstanceRow>& rows) {
  for (const auto& row : rows) {
    std::string_view cells[8];
    std::size_t count = 0;
    if (wide_) {
      cells[count++] = row.ID;
      cells[count++] = row.GUID;
      cells[count++] = row.ResourceID;
    }
    cells[count++] = row.Name;
    cells[count++] = row.Region;
    cells[count++] = row.State;
    cells[count++] = row.ServiceName;
    // The fixed English word, whatever the locale: scripts read this column.
    cells[count++] = row.DefaultReceiver ? "Enabled" : "";
    // Every cell is the platform's text: shown, never obeyed by the terminal.
    // Nearly all need no change and go to the table as they are.
    for (std::size_t c = 0; c < count; ++c) {
      if (text::NeedsVisible(cells[c])) cells[c] = visible_[c] = text::Visible(cells[c]);
    }
    table_->AddRow(std::span<const std::string_view>(cells, count));
  }
  rows_ += rows.size();
}

void InstanceTable::Print(bool quiet) {
  if (!quiet) ui_.Ok();
  if (rows_ == 0) {
    ui_.Say("%s", PromptColor(i18n::T("t_output_service_instances_not_found")));
    return;
  }
  table_->Print();
}

Status PrintServiceInstanceJSON(sdk::terminal::UI& ui, const JSONListing& list, std::optional<std::size_t> limit) {
  JSONListingText text(limit);
  if (auto listed = list(text); !listed) return listed;
  return text.Print(ui.Writer());
}

}  // namespace monitoring::commands::service_instances
