#pragma once
// The listings' printers: one interface, one implementation per output
// form (the table, plain or wide; the tab-separated lines; the JSON array),
// used by every listing (the instances and the alerts) whichever reading
// took a page (the fast reader or the generic decoding).
//
// A listing hands its printer what it reads, as it reads it: the cells of
// each row to the forms made of columns, each element's JSON value to the
// JSON array. The calls are per row or per element, never per cell or per
// byte. Print comes once the listing is complete; a listing that fails
// never calls it, and so prints nothing of its rows, except the
// tab-separated lines of the pages already done (they go out page by page,
// for readers that want the first lines while the rest are coming).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "commands/spill_text.hpp"
#include "models/search_page_reader.hpp"
#include "sdk/terminal/ui.hpp"
#include "text/json_writer.hpp"

namespace monitoring::commands {

class ListPrinter {
 public:
  virtual ~ListPrinter() = default;
  // The pages of a listing: one begins (`bytes`, the size of its answer, is
  // a hint for the room its text needs), one is done, or one is withdrawn
  // after some of its records came (another reading hands them over again).
  virtual void BeginPage(std::size_t bytes) = 0;
  virtual void EndPage() = 0;
  virtual void DiscardPage() = 0;
  // Forgets every record so far: the reading starts over.
  virtual void Restart() = 0;
  // Prints the complete listing.
  virtual Status Print() = 0;
};

// The forms made of columns: each row's cells in column order, as the
// service sent them. Each form makes them visible its own way.
class RowPrinter : public ListPrinter {
 public:
  virtual void AddRow(std::span<const std::string_view> cells) = 0;
};

// The table: "OK" (unless quiet), then the rows under `headers` (the cells
// made visible) or, when there is none, `none` in prompt colour. The wide
// table is the same printer with more columns.
struct TableForm {
  std::vector<std::string> headers;
  std::string none;
  bool quiet = false;
};
std::unique_ptr<RowPrinter> NewTablePrinter(sdk::terminal::UI& ui, TableForm form);

// One line per row, one tab between cells, nothing else (no header, no
// "OK", no padding). Each cell is written as text::AppendTSVField writes it,
// so that a tab or line break inside a value can never add a column or a
// line, and every escape reads back as what it stands for. The lines of a
// page go out when the page is done; the rest when the listing is printed.
std::unique_ptr<RowPrinter> NewTSVPrinter(sdk::terminal::UI& ui);

// The JSON array, indented: "[]" for no element; "<", ">" and "&" kept as
// they are (the output is for people and scripts, not for embedding in
// HTML); DEL, the C1 controls and the bidirectional controls escaped, so no
// raw CSI or OSC reaches a terminal through it and nothing reorders what it
// shows. Each element is one value on Element()'s writer (also the item
// sink a search page reader hands its items to). The text is kept until the
// listing is complete, in memory up to a bound and beyond it in a
// temporary file (SpillText), moved there element by element as it is
// written: a listing of any size, and a page of any size, holds about the
// bound of its text at a time.
struct JSONArrayForm {
  // Objects keep their members in the order written; otherwise in ascending
  // byte order of their keys.
  bool keepMemberOrder = false;
  // At most this many elements: past it (a service that sent more than was
  // asked for), elements go nowhere.
  std::optional<std::size_t> limit = std::nullopt;
  // The text past this many bytes goes to the file.
  std::size_t bound = SpillText::kDefaultBound;
  // The whole text stays in memory, in blocks of about a megabyte taken as
  // the last one fills (no copies into ever larger room), for a listing
  // whose answer is in memory whole anyway and whose text is about its
  // size: writing it to the file and reading it back costs more than it
  // saves. Such a listing hands its elements over outside of pages.
  bool inMemory = false;
};

class JSONArrayPrinter final : public ListPrinter, public models::ItemSink {
 public:
  JSONArrayPrinter(sdk::terminal::UI& ui, JSONArrayForm form);
  ~JSONArrayPrinter() override;
  JSONArrayPrinter(const JSONArrayPrinter&) = delete;  // the writer writes into the text
  JSONArrayPrinter& operator=(const JSONArrayPrinter&) = delete;

  // The writer of the next element.
  text::JSONValueSink& Element();

  void BeginPage(std::size_t bytes) override;
  void EndPage() override { inPage_ = false; }
  void DiscardPage() override;
  void Restart() override;
  Status Print() override;

  text::JSONValueSink& Item() override { return Element(); }

  // Bytes of the text in memory, and moved to the file.
  std::size_t Held() const { return text_->Held(); }
  std::size_t Spilled() const { return text_->Spilled(); }

 private:
  struct Ignored;
  // Lets the text go where it is kept between elements: to the file past
  // the bound, or in memory to a full block.
  void relieve();

  sdk::terminal::UI& ui_;
  JSONArrayForm form_;
  std::unique_ptr<SpillText> text_;
  // In memory only: the full blocks of the text before text_, each never
  // relieved into its file.
  std::vector<std::unique_ptr<SpillText>> blocks_;
  std::size_t blockBytes_ = 0;
  text::JSONTextWriter writer_;
  std::unique_ptr<Ignored> ignored_;
  bool begun_ = false;
  bool inPage_ = false;  // between the listing's BeginPage and EndPage or DiscardPage
  std::size_t pageStart_ = 0;
  std::size_t elements_ = 0;
  std::size_t elementsBeforePage_ = 0;
};

}  // namespace monitoring::commands
