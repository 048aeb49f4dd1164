#pragma once
// Reads the pages of an instance search straight into what the listing
// prints: the cells of each table row, or each item's JSON text (keys in
// ascending byte order, two-blank indentation, numbers as the platform's
// readers hand them out). No tree of a page is built.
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

class SearchPageReader {
 public:
  // JSON: each item's text is appended to json as an element of an indented
  // array ("\n  " before it, "," between items), without the brackets.
  SearchPageReader(ListingForm form, std::string* json);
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
  // Where the JSON text of the next pages goes (the separators carry on from
  // the pages before, wherever their text went).
  void SetJSONOutput(std::string* json) { json_ = json; }
  // Whether any item went into the JSON text so far.
  bool HasJSONItems() const { return jsonItems_ > 0; }
  void CountJSONItems(std::size_t n) { jsonItems_ += n; }

  struct Parser;

 private:
  ListingForm form_;
  std::string* json_;
  std::size_t jsonItems_ = 0;
  PageMarks marks_;
  std::vector<InstanceRow> rows_;
  std::unique_ptr<Parser> parser_;
};

}  // namespace monitoring::models
