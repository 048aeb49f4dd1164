#include "text/json_parse.hpp"

#include <optional>
#include <string>
#include <vector>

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

  BoundedReader(Json& out, std::string_view text, const JsonParseOptions& options)
      : dom_(out, /*allow_exceptions=*/false), text_(text), options_(options) {}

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
    error_ = Error(ReasonOf(failure, lastToken, text_, position == 0 ? 0 : position - 1), ErrorKind::Decode);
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
  const JsonParseOptions& options_;
  std::size_t depth_ = 0;
  std::optional<Error> error_;
};

template <class Json>
Result<Json> Parse(std::string_view text, const JsonParseOptions& options) {
  Json out;
  BoundedReader<Json> reader(out, text, options);
  try {
    const bool done = Json::sax_parse(text.data(), text.data() + text.size(), &reader,
                                      nlohmann::detail::input_format_t::json, /*strict=*/!options.firstValueOnly);
    if (!done) return Fail(reader.failure());
  } catch (const std::exception& e) {
    // Only allocation can fail here; nothing of the text is in its message.
    return Fail(std::string("reading JSON: ") + e.what(), ErrorKind::Decode);
  }
  return out;
}

}  // namespace

Result<nlohmann::json> ParseJSON(std::string_view text, const JsonParseOptions& options) {
  return Parse<nlohmann::json>(text, options);
}

Result<nlohmann::ordered_json> ParseOrderedJSON(std::string_view text, const JsonParseOptions& options) {
  return Parse<nlohmann::ordered_json>(text, options);
}

}  // namespace monitoring::text
