#include "commands/list_printer.hpp"

#include <algorithm>

#include "base/memory_advice.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

namespace {

// The most columns a listing's table has (the wide instance table has 8).
constexpr std::size_t kMaxColumns = 16;

class TablePrinter final : public RowPrinter {
 public:
  TablePrinter(sdk::terminal::UI& ui, TableForm form)
      : ui_(ui), form_(std::move(form)), visible_(std::min(form_.headers.size(), kMaxColumns)) {
    Restart();
  }

  void BeginPage(std::size_t) override {}
  void EndPage() override {}
  // A page's rows come only once the page has been read whole.
  void DiscardPage() override {}

  void AddRow(std::span<const std::string_view> cells) override {
    std::string_view shown[kMaxColumns];
    const std::size_t count = std::min(cells.size(), visible_.size());
    // Every cell is the service's text: shown, never obeyed by the terminal.
    // Nearly all need no change and go to the table as they are.
    for (std::size_t c = 0; c < count; ++c) {
      const std::string_view cell = cells[c];
      if (text::NeedsVisible(cell)) {
        visible_[c] = text::Visible(cell);
        shown[c] = visible_[c];
      } else {
        shown[c] = cell;
      }
    }
    table_->AddRow(std::span<const std::string_view>(shown, count));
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

namespace {

// A block of the text kept in memory is closed after the element that fills it.
constexpr std::size_t kMemoryBlock = std::size_t{1} << 20;

}  // namespace

void JSONArrayPrinter::relieve() {
  if (!form_.inMemory) {
    text_->Relieve();
    return;
  }
  // Blocks are closed between pages only, so that a withdrawn page is cut
  // from the last block alone.
  if (inPage_ || text_->Held() < kMemoryBlock) return;
  blockBytes_ += text_->Size();
  blocks_.push_back(std::move(text_));
  text_ = std::make_unique<SpillText>(form_.bound);
  text_->Reserve(kMemoryBlock + kMemoryBlock / 8, 0);
  writer_.WriteTo(text_->Tail());
}

void JSONArrayPrinter::BeginPage(std::size_t bytes) {
  begun_ = true;
  inPage_ = false;
  relieve();
  inPage_ = true;
  pageStart_ = blockBytes_ + text_->Size();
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
    BeginPage(0);
    inPage_ = false;  // elements outside of the listing's pages
  }
  // The elements before are whole: what memory holds of them may move to
  // the file, or close a block.
  relieve();
  // Each element on a line of its own after the "[" that Print writes.
  std::string& tail = text_->Tail();
  tail += elements_++ > 0 ? ",\n  " : "\n  ";
  return writer_;
}

void JSONArrayPrinter::DiscardPage() {
  inPage_ = false;
  text_->Truncate(pageStart_ - blockBytes_);
  elements_ = elementsBeforePage_;
  writer_.Reset();
}

void JSONArrayPrinter::Restart() {
  text_ = std::make_unique<SpillText>(form_.bound);
  blocks_.clear();
  blockBytes_ = 0;
  inPage_ = false;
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
    for (const auto& block : blocks_) {
      if (auto written = block->WriteTo(out); !written) return written;
    }
    if (auto written = text_->WriteTo(out); !written) return written;
    out << "\n]\n";
  }
  out.flush();
  return {};
}

}  // namespace monitoring::commands
