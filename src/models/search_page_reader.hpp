#pragma once
// Reads the pages of an instance search straight into what the listing
// needs: the cells of each table row, or each item handed over piece by piece
// as it is read (numbers as the platform's readers hand them out), for the
// listing to write as it chooses. No tree of records is built: the tables
// take their few members from the parser's compact reading of the page
// (its buffers kept from page to page), the JSON form walks the page as it
// hands the items over.
//
// The reader is an accelerator, not a second decoder with its own rules: it
// takes a page only when it can give exactly what the generic decoding of
// that page would give, and declines everything unusual (a malformed or
// deeply nested document, a duplicate key it would have to resolve, a member
// of an unexpected type, a missing list). A declined page is left whole to
// the generic decoding, which then decides: a result or an error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/json_writer.hpp"

namespace monitoring::models {

// What the instance table shows of one found instance: the item's properties
// as text (absent or null "<nil>", numbers, booleans and containers in their
// printed form) and the fields of its document. ResourceID, ID and GUID are
// read for the wide table only.
struct InstanceRow {
  std::string Name;
  std::string Region;
  std::string ServiceName;
  std::string ResourceID;
  std::string ID;
  std::string GUID;
  std::string State;
  bool DefaultReceiver = false;
};

enum class ListingForm { Table, WideTable, JSON };

// The paging members of the page last read.
struct PageMarks {
  std::optional<std::string> SearchCursor;
  std::optional<std::int64_t> Limit;
  std::size_t Count = 0;  // items on the page
};

// Where the JSON form hands the items it reads. A page's items follow its
// BeginPage, each as one object on the sink Item gives for it. A page
// declined after some of its items were handed over is withdrawn whole
// (DiscardPage): the generic decoding then hands over the page's items.
class ItemSink {
 public:
  virtual ~ItemSink() = default;
  // bytes: the size of the page's text, for the room its items may take.
  virtual void BeginPage(std::size_t bytes) = 0;
  virtual text::JSONValueSink& Item() = 0;
  virtual void DiscardPage() = 0;
};

class SearchPageReader {
 public:
  // items: where the JSON form hands the items (unused by the table forms).
  SearchPageReader(ListingForm form, ItemSink* items);
  ~SearchPageReader();
  SearchPageReader(const SearchPageReader&) = delete;
  SearchPageReader& operator=(const SearchPageReader&) = delete;

  // Reads one page. The body's capacity may grow (the parser needs a few
  // bytes of room after the text). False: the page was declined and nothing
  // of it is kept.
  bool Read(std::string& body);

  const PageMarks& Marks() const { return marks_; }
  // The rows of the pages read so far (table forms); the caller may take them.
  std::vector<InstanceRow>& Rows() { return rows_; }

  struct Parser;

 private:
  bool readRows(std::string& body);
  bool readItems(std::string& body);

  ListingForm form_;
  ItemSink* items_;
  PageMarks marks_;
  std::vector<InstanceRow> rows_;
  std::unique_ptr<Parser> parser_;
};

}  // namespace monitoring::models
