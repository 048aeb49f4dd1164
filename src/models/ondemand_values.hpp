#pragma once
// Shared pieces of the fast answer readers (search pages, alert lists) over
// simdjson's On-Demand parser. Every function returns false where the fast
// reading gives up: the value is malformed, nested too deeply, or holds
// something (a duplicate key) that only the generic decoding resolves the
// way the program always has. Giving up is never an error by itself; the
// caller hands the whole answer to the generic decoding instead.
//
// On-Demand checks only what is read, so a value the reader does not need is
// still walked to the end (Skip): an answer that the generic reader would
// refuse must not pass here because its broken part went unread.

#include <simdjson.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/json_text.hpp"

namespace monitoring::models::ondemand {

namespace od = simdjson::ondemand;

// Deeper answers go to the generic decoding, which has its own bound. The
// walks here are recursive, so this bound also keeps a hostile document from
// exhausting the stack.
inline constexpr std::size_t kMaxDepth = 128;

// A parser for answers of any size (grown as needed), with the depth bound.
simdjson::error_code AllocateParser(od::parser& parser, std::size_t capacity);

// Starts reading body: room for the parser's padding is made in its capacity.
simdjson::simdjson_result<od::document> Iterate(od::parser& parser, std::string& body);

// Whether nothing but blanks follows the document's value, which must have
// been read to its end.
bool AtEnd(od::document& document);

// Walks the value to its end, checking every part of it; depth is the
// value's nesting depth.
bool Skip(od::value value, int depth = 0);

// A number as the platform's generic readers hold it: a double, except that
// an integer zero written "-0" is plain zero.
bool GenericNumber(od::value value, double& number);

// A text member read leniently: a text replaces `field`; null and other types
// leave it (the other types still walked).
bool LenientText(od::value value, std::string& field);
bool LenientBool(od::value value, bool& field);

// Writes values exactly as the program's JSON writer writes the generic
// value of the same text: object keys in ascending byte order, numbers as
// doubles, texts escaped under the given options (indentation included).
class GoStyleWriter {
 public:
  GoStyleWriter(std::string& out, const text::JsonTextOptions& options) : out_(out), options_(options) {}

  bool Value(od::value value, int depth);
  // An object; with itemCRN it is a search result item: its "crn" must be a
  // text or null (a null "crn" is left out) and no member may lack a name.
  bool Object(od::object object, int depth, bool itemCRN = false);

 private:
  struct Member {
    std::string_view key;
    std::size_t start;
    std::size_t end;
  };
  bool Array(od::array array, int depth);
  bool SortMembers(std::size_t base, std::size_t firstStart, int depth);
  void Newline(int depth);

  std::string& out_;
  text::JsonTextOptions options_;
  std::vector<Member> members_;  // of every object being written, innermost last
  std::vector<std::size_t> order_;
  std::string scratch_;
};

}  // namespace monitoring::models::ondemand
