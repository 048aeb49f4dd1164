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
bool Text(od::value value, std::string_view& text);

// A member of an object: its key as Text reads a text (without an escape,
// the bytes in the document itself) and its value.
bool Member(simdjson::simdjson_result<od::field> entry, std::string_view& key, od::value& value);

// A number as the platform's generic readers hold it: a double, except that
// an integer zero written "-0" is plain zero.
bool GenericNumber(od::value value, double& number);

// A text member read leniently: a text replaces `field`; null and other types
// leave it (the other types still walked).
bool LenientText(od::value value, std::string& field);
bool LenientBool(od::value value, bool& field);

// Hands the value to `sink` piece by piece as it walks it (numbers as the
// platform's generic readers hold them, see GenericNumber); depth is the
// value's nesting depth. False where the walk gives up, or where the sink
// refuses an object (two members with the same key).
bool Emit(od::value value, text::JSONValueSink& sink, int depth);

}  // namespace monitoring::models::ondemand
