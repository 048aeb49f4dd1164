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

#include "text/json_writer.hpp"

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

// A text value: without an escape (nearly every text) the bytes between its
// quotes in the document itself, which stay valid as long as the document;
// with one, its unescaped form in the parser's room.
//
// Text and Member run for every value and member of a page, and always
// inline into their caller: called, they copy the parser's value and field
// from the caller's stack just after it stored them, a stall of the
// processor each time (a page's walk took 15 % longer).
[[gnu::always_inline]] inline bool Text(od::value& value, std::string_view& text) {
  // The parser has checked the whole document's structure and UTF-8, and
  // that no string holds a raw control character: only escapes can still be
  // wrong, and a text without a backslash has none. Its token is then the
  // text between two quotes (and the blanks up to what follows).
  const std::string_view token = value.raw_json_token();
  if (token.find('\\') == std::string_view::npos) {
    const std::size_t close = token.rfind('"');
    if (close == 0 || close == std::string_view::npos || token.front() != '"') return false;
    od::raw_json_string raw;
    if (value.get_raw_json_string().get(raw)) return false;
    text = token.substr(1, close - 1);
    return true;
  }
  return !value.get_string().get(text);
}

// A member of an object: its key as Text reads a text (without an escape,
// the bytes in the document itself) and its value.
[[gnu::always_inline]] inline bool Member(simdjson::simdjson_result<od::field>& entry, std::string_view& key, od::value& value) {
  od::field field;
  if (std::move(entry).get(field)) return false;
  value = field.value();
  // The key's text runs from its first byte to the last quote before the
  // value (only blanks and the colon stand between them).
  const char* start = field.key().raw();
  const char* end = value.raw_json_token().data();
  if (end > start) {
    const std::string_view between(start, static_cast<std::size_t>(end - start));
    const std::size_t close = between.rfind('"');
    if (close != std::string_view::npos && between.substr(0, close).find('\\') == std::string_view::npos) {
      key = between.substr(0, close);
      return true;
    }
  }
  return !field.unescaped_key().get(key);
}

// A number as the platform's generic readers hold it: a double, except that
// an integer zero written "-0" is plain zero.
bool GenericNumber(od::value value, double& number);

// Hands the value to `sink` piece by piece as it walks it (numbers as the
// platform's generic readers hold them, see GenericNumber); depth is the
// value's nesting depth. False where the walk gives up, or where the sink
// refuses an object (two members with the same key).
bool Emit(od::value value, text::JSONValueSink& sink, int depth);

}  // namespace monitoring::models::ondemand

// The same steps over a whole document that simdjson's DOM parser has
// already read and checked to its end (structure, words, numbers, escapes):
// nothing is left to check while reading, and a member nobody needs is
// passed over in one step instead of being walked.
namespace monitoring::models::tape {

namespace dom = simdjson::dom;

// Reads and checks the whole of body into `document`, with the depth bound
// of the on-demand readers (room for the parser's padding is made in the
// body's capacity; parser and document keep room to spare for a slightly
// larger next page). The element lives until the next document is read
// into `document`; its texts are the document's own.
simdjson::simdjson_result<dom::element> Parse(dom::parser& parser, dom::document& document, std::string& body);

// A number as the platform's generic readers hold it: a double (an integer
// converted; "-0", an integer, is plain zero). False for a value that is no
// number.
bool GenericNumber(dom::element value, double& number);

// A text member read leniently: a text replaces `field`; other types leave it.
void LenientText(dom::element value, std::string& field);
void LenientBool(dom::element value, bool& field);

// Hands the value to `sink` piece by piece, as ondemand::Emit does. False
// where the sink refuses an object (two members with the same key).
bool Emit(dom::element value, text::JSONValueSink& sink);

}  // namespace monitoring::models::tape
