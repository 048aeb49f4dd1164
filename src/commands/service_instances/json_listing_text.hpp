#pragma once
// The JSON listing's text as the pages hand their items over: the elements
// of an indented array, its brackets written around them, kept until the
// listing is complete (a failure on a later page prints nothing). It is held
// in memory up to a bound and beyond it in a temporary file (SpillText),
// moved there item by item as it is written: a listing of any size, and a
// page of any size, holds about the bound of its text at a time.

#include <cstddef>
#include <optional>
#include <ostream>

#include "base/error.hpp"
#include "commands/spill_text.hpp"
#include "models/search_page_reader.hpp"
#include "text/json_writer.hpp"

namespace monitoring::commands::service_instances {

class JSONListingText final : public models::ItemSink {
 public:
  // At most `limit` items; the text past `bound` bytes goes to the file.
  explicit JSONListingText(std::optional<std::size_t> limit, std::size_t bound = SpillText::kDefaultBound);

  void BeginPage(std::size_t bytes) override;
  text::JSONValueSink& Item() override;
  void DiscardPage() override;

  // Bytes of the text in memory, and moved to the file.
  std::size_t Held() const { return text_.Held(); }
  std::size_t Spilled() const { return text_.Spilled(); }

  // The whole text, "[]" for no item, with a line break after it.
  Status Print(std::ostream& out);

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

}  // namespace monitoring::commands::service_instances
