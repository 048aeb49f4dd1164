#include "text/json_parse.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};

// Line and column (in bytes, counting the byte at offset) as the reader
// reports them.
TextPosition PositionOf(std::string_view text, std::size_t offset) {
  TextPosition at;
  for (std::size_t i = 0; i < text.size() && i <= offset; ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 0;
    } else {
      ++at.column;
    }
  }
  return at;
}

std::string PositionText(std::string_view text, std::size_t offset) {
  const TextPosition at = PositionOf(text, offset);
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// Offset of the bracket that opens level maxDepth + 1, outside strings.
std::size_t TooDeepOffset(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

void EraseAll(std::string& text, const std::string& part) {
  if (part.empty()) return;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// The reader's message without its "[json.exception...] " tag and without
// the text it read: that text may be a secret of the user.
std::string ReasonOf(const nlohmann::detail::exception& failure, const std::string& lastToken, std::string_view text,
                     std::size_t offset) {
  std::string reason = failure.what();
  if (auto close = reason.find("] "); reason.starts_with("[json.exception.") && close != std::string::npos) {
    reason.erase(0, close + 2);
  }
  EraseAll(reason, "; last read: '" + lastToken + "'");
  EraseAll(reason, " '" + lastToken + "'");
  if (!reason.starts_with("parse error at ")) reason = "parse error at " + PositionText(text, offset) + ": " + reason;
  return reason;
}

// Strings are decoded as Go decodes them: a byte that does not start a
// valid UTF-8 sequence, and a surrogate escape that is not half of a pair,
// each stand for U+FFFD, and the reading goes on. One stray byte in the name
// of one instance must not sink a listing of thousands.
//
// The reader underneath refuses both, so a text it refused is repaired to
// what Go would have read and read again. Only string contents change: a bad
// byte becomes the three bytes of U+FFFD, a lone surrogate escape becomes
// "\ufffd" (the same length). Everything else the reader refuses stays
// refused, since the repair never touches text outside strings, nor an
// escape that is not a complete \uXXXX.
struct RepairedText {
  std::string text;
  // Offsets in `text` where a bad byte became the three bytes of U+FFFD.
  std::vector<std::size_t> widened;

  // The offset in the text as it was read of an offset in the repaired one.
  std::size_t OriginalOffset(std::size_t offset) const {
    const auto before = std::lower_bound(widened.begin(), widened.end(), offset + 1);
    std::size_t count = static_cast<std::size_t>(before - widened.begin());
    if (count > 0 && offset < widened[count - 1] + 3) {
      // Inside a replacement: its bad byte.
      return widened[count - 1] - 2 * (count - 1);
    }
    return offset - 2 * count;
  }
};

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of a complete "\uXXXX" at text[at], or nothing.
std::optional<unsigned> EscapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    if (!IsHex(text[i])) return std::nullopt;
    const char c = text[i];
    unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The repaired text, or nothing when no string needs a repair.
std::optional<RepairedText> RepairStrings(std::string_view text) {
  std::optional<RepairedText> out;
  std::size_t copied = 0;  // text[0, copied) is in out->text already
  auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    if (!out) {
      out.emplace();
      out->text.reserve(text.size() + text.size() / 16 + 16);
    }
    out->text.append(text, copied, at - copied);
    if (with.size() == 3) out->widened.push_back(out->text.size());
    out->text.append(with);
    copied = at + length;
  };
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      const auto unit = EscapedUnit(text, i);
      if (!unit) {
        // Any other escape is two bytes; a wrong one is the reader's to refuse.
        i += 2;
        continue;
      }
      if (IsHighSurrogate(*unit)) {
        if (const auto next = EscapedUnit(text, i + 6); next && IsLowSurrogate(*next)) {
          i += 12;
          continue;
        }
        replace(i, 6, "\\ufffd");
      } else if (IsLowSurrogate(*unit)) {
        replace(i, 6, "\\ufffd");
      }
      i += 6;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++i;
    } else {
      const DecodedRune rune = DecodeRune(text.substr(i));
      if (!rune.valid) replace(i, 1, kReplacement);
      i += rune.size;
    }
  }
  if (out) out->text.append(text, copied);
  return out;
}

// Builds the value like the library's own reader and counts the nesting on
// the way; it stops the reader as soon as the limit is passed.
template <class Json>
class BoundedReader {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  // `text` is what was read; `repaired`, when given, is the repair of it
  // that the reader reads instead, so positions are told in `text`.
  BoundedReader(Json& out, std::string_view text, const RepairedText* repaired, const JsonParseOptions& options)
      : dom_(out, /*allow_exceptions=*/false), text_(text), repaired_(repaired), options_(options) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& source) {
    if (!options_.keepNumberText) return dom_.number_float(v, source);
    binary_t kept(std::vector<std::uint8_t>(source.begin(), source.end()), kNumberTextSubtype);
    return dom_.binary(kept);
  }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool key(string_t& v) { return dom_.key(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& lastToken, const Exception& failure) {
    const std::size_t offset = position == 0 ? 0 : position - 1;
    if (!repaired_) {
      error_ = Error(ReasonOf(failure, lastToken, text_, offset), ErrorKind::Decode);
      return false;
    }
    // The reader counted lines and columns in the repaired text.
    std::string reason = ReasonOf(failure, lastToken, repaired_->text, offset);
    if (const auto colon = reason.find(": "); reason.starts_with("parse error at ") && colon != std::string::npos) {
      reason = "parse error at " + PositionText(text_, repaired_->OriginalOffset(offset)) + reason.substr(colon);
    }
    error_ = Error(std::move(reason), ErrorKind::Decode);
    return false;
  }

  // Why the reader stopped, when it did.
  Error failure() const {
    if (error_) return *error_;
    return Error("nesting deeper than " + std::to_string(options_.maxDepth) + " levels at " +
                     PositionText(text_, TooDeepOffset(text_, options_.maxDepth)),
                 ErrorKind::Decode);
  }

 private:
  bool enter() { return ++depth_ <= options_.maxDepth; }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::string_view text_;
  const RepairedText* repaired_;
  const JsonParseOptions& options_;
  std::size_t depth_ = 0;
  std::optional<Error> error_;
};

template <class Json>
Result<Json> ParseOnce(std::string_view text, const RepairedText* repaired, const JsonParseOptions& options) {
  Json out;
  BoundedReader<Json> reader(out, text, repaired, options);
  const std::string_view read = repaired ? std::string_view(repaired->text) : text;
  try {
    const bool done = Json::sax_parse(read.data(), read.data() + read.size(), &reader,
                                      nlohmann::detail::input_format_t::json, /*strict=*/!options.firstValueOnly);
    if (!done) return Fail(reader.failure());
  } catch (const std::exception& e) {
    // Only allocation can fail here; nothing of the text is in its message.
    return Fail(std::string("reading JSON: ") + e.what(), ErrorKind::Decode);
  }
  return out;
}

template <class Json>
Result<Json> Parse(std::string_view text, const JsonParseOptions& options) {
  // Nearly every text is well-formed: it is read once, with no extra pass
  // and no copy. Only a refused text is looked at for strings to repair.
  auto value = ParseOnce<Json>(text, nullptr, options);
  if (value || value.error().kind != ErrorKind::Decode) return value;
  const std::optional<RepairedText> repaired = RepairStrings(text);
  if (!repaired) return value;
  return ParseOnce<Json>(text, &*repaired, options);
}

}  // namespace

Result<nlohmann::json> ParseJSON(std::string_view text, const JsonParseOptions& options) {
  return Parse<nlohmann::json>(text, options);
}

Result<nlohmann::ordered_json> ParseOrderedJSON(std::string_view text, const JsonParseOptions& options) {
  return Parse<nlohmann::ordered_json>(text, options);
}

}  // namespace monitoring::text
