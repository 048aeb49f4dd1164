#include "commands/list_printer.hpp"

#include <algorithm>

#include "base/memory_advice.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

namespace {

class TablePrinter final : public RowPrinter {
 public:
  TablePrinter(sdk::terminal::UI& ui, TableForm form)
      : ui_(ui), form_(std::move(form)), visible_(form_.headers.size()), shown_(form_.headers.size()) {
    Restart();
  }

  void BeginPage(std::size_t) override {}
  void EndPage() override {}
  // A page's rows come only once the page has been read whole.
  void DiscardPage() override {}

  void AddRow(std::span<const std::string_view> cells) override {
    const std::size_t count = std::min(cells.size(), shown_.size());
    // Every cell is the service's text: shown, never obeyed by the terminal.
    // Nearly all need no change and go to the table as they are.
    for (std::size_t c = 0; c < count; ++c) {
      shown_[c] = text::NeedsVisible(cells[c]) ? std::string_view(visible_[c] = text::Visible(cells[c])) : cells[c];
    }
    table_->AddRow(std::span<const std::string_view>(shown_.data(), count));
    ++rows_;
  }

  void Restart() override {
    table_ = ui_.Table(form_.headers);
    rows_ = 0;
  }

  Status Print() override {
    if (!form_.quiet) ui_.Ok();
    if (rows_ == 0) {
      ui_.Say("%s", sdk::terminal::PromptColor(form_.none));
      return {};
    }
    table_->Print();
    return {};
  }

 private:
  sdk::terminal::UI& ui_;
  TableForm form_;
  std::unique_ptr<sdk::terminal::Table> table_;
  std::size_t rows_ = 0;
  std::vector<std::string> visible_;  // texts that had to be made visible, one per column
  std::vector<std::string_view> shown_;
};

class TSVPrinter final : public RowPrinter {
 public:
  explicit TSVPrinter(sdk::terminal::UI& ui) : out_(ui.Writer()) {}

  void BeginPage(std::size_t) override {}
  void EndPage() override { write(); }
  void DiscardPage() override {}

  void AddRow(std::span<const std::string_view> cells) override {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) lines_ += '\t';
      text::AppendTSVField(lines_, cells[c]);
    }
    lines_ += '\n';
  }

  void Restart() override { lines_.clear(); }

  Status Print() override {
    write();
    return {};
  }

 private:
  void write() {
    out_.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
    out_.flush();
    lines_.clear();
  }

  std::ostream& out_;
  std::string lines_;
};

}  // namespace

std::unique_ptr<RowPrinter> NewTablePrinter(sdk::terminal::UI& ui, TableForm form) {
  return std::make_unique<TablePrinter>(ui, std::move(form));
}

std::unique_ptr<RowPrinter> NewTSVPrinter(sdk::terminal::UI& ui) { return std::make_unique<TSVPrinter>(ui); }

// Takes a value and keeps nothing of it.
struct JSONArrayPrinter::Ignored final : text::JSONValueSink {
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

JSONArrayPrinter::JSONArrayPrinter(sdk::terminal::UI& ui, JSONArrayForm form)
    : ui_(ui),
      form_(form),
      text_(std::make_unique<SpillText>(form_.bound)),
      writer_({.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true}, /*depth=*/1),
      ignored_(std::make_unique<Ignored>()) {
  if (form_.keepMemberOrder) writer_.KeepMemberOrder();
  writer_.WriteTo(text_->Tail());
}

JSONArrayPrinter::~JSONArrayPrinter() = default;

void JSONArrayPrinter::BeginPage(std::size_t bytes) {
  text_->Relieve();
  pageStart_ = text_->Size();
  elementsBeforePage_ = elements_;
  // The indented text is a little longer than the compact page; memory
  // holds at most the bound and an element of it. Room for that at once
  // when the text grows large (the room is only taken where it is
  // written), and the page's part made ready in one call, saves copying the
  // text as it grows and taking its memory a fault at a time.
  const std::size_t soon = bytes + bytes / 2;
  const std::size_t most = text_->Bound() + text_->Bound() / 8;
  const std::size_t want = text_->Held() + soon;
  text_->Reserve(want > kLargeBufferBytes ? most : want, std::min(soon, most));
  writer_.WriteTo(text_->Tail());
}

text::JSONValueSink& JSONArrayPrinter::Element() {
  if (form_.limit && elements_ >= *form_.limit) return *ignored_;
  if (!begun_) {
    begun_ = true;
    BeginPage(0);
  }
  // The elements before are whole: what memory holds of them may move to
  // the file.
  text_->Relieve();
  // Each element on a line of its own after the "[" that Print writes.
  std::string& tail = text_->Tail();
  tail += elements_++ > 0 ? ",\n  " : "\n  ";
  return writer_;
}

void JSONArrayPrinter::DiscardPage() {
  text_->Truncate(pageStart_);
  elements_ = elementsBeforePage_;
  writer_.Reset();
}

void JSONArrayPrinter::Restart() {
  text_ = std::make_unique<SpillText>(form_.bound);
  writer_.Reset();
  writer_.WriteTo(text_->Tail());
  begun_ = false;
  pageStart_ = 0;
  elements_ = 0;
  elementsBeforePage_ = 0;
}

Status JSONArrayPrinter::Print() {
  // What Say writes for the whole text, piece by piece. No element is an
  // empty list, whether the service sent none or a filter removed them
  // all: scripts read [] and never null.
  std::ostream& out = ui_.Writer();
  if (elements_ == 0) {
    out << "[]\n";
  } else {
    out << '[';
    if (auto written = text_->WriteTo(out); !written) return written;
    out << "\n]\n";
  }
  out.flush();
  return {};
}

}  // namespace monitoring::commands
