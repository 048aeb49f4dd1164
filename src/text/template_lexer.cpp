/*
 * Cuts a template into tokens in one forward pass: each LexText call emits the text up to the next
 * "{{", then the left delimiter, the action's tokens and its right delimiter, with trim markers
 * stripping whitespace from the neighbouring text. Token values are views into the source, which
 * must outlive them. A failure appends one Error token and stops, so the list ends with Eof or
 * with Error, never both. Comments are consumed here and leave no tokens.
 */
#include "text/template_lexer.hpp"

#include <cstdio>

#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

constexpr std::string_view kLeft = "{{";
constexpr std::string_view kRight = "}}";

// The same four ASCII spaces serve both the trim markers and the spacing inside actions.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Any byte of 0x80 or above counts, so UTF-8 letters pass whole without being decoded.
bool IsAlphaNumeric(char c) {
  return c == '_' || IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view TrimRightSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view TrimLeftSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// Go's %#U: "U+0021 '!'".
std::string DescribeRune(std::string_view at) {
  const DecodedRune r = DecodeRune(at);
  char buf[32];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r.rune));
  std::string out = buf;
  // Control characters (below 0x20, and DEL) show only their code point; others also show the
  // character in quotes, and an invalid sequence is not copied, a fixed marker being written in
  // its place.
  if (r.rune >= 0x20 && r.rune != 0x7F) {
    out += " '";
    out.append(at.substr(0, r.valid ? r.size : 0));
    if (!r.valid) out += "\xef\xbf\xbd";
    out += "'";
  }
  return out;
}

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  // Each LexText call handles one run of text and the action after it, until Eof or an error sets
  // done_.
  std::vector<Token> Run() {
    while (!done_) LexText();
    return std::move(tokens_);
  }

 private:
  // The value is the source slice from start to the current position.
  void Emit(TokenKind kind, std::size_t start) { tokens_.push_back({kind, src_.substr(start, pos_ - start), start, {}}); }
  // The Error token is placed at the current position and ends the list; no Eof follows it.
  void Fail(std::string message) {
    tokens_.push_back({TokenKind::Error, {}, pos_, std::move(message)});
    done_ = true;
  }
  bool At(std::string_view s) const { return src_.substr(pos_).starts_with(s); }
  bool AtRightTrim() const {
    // A right trim is exactly one space, a dash and "}}"; "-}}" without the space is not a trim
    // marker.
    return pos_ + 1 < src_.size() && IsSpace(src_[pos_]) && src_[pos_ + 1] == '-' && src_.substr(pos_ + 2).starts_with(kRight);
  }

  void LexText() {
    const std::size_t start = pos_;
    const std::size_t left = src_.find(kLeft, pos_);
    const std::size_t end = left == std::string_view::npos ? src_.size() : left;
    std::string_view text = src_.substr(start, end - start);
    // A left trim needs a space after the dash, so "{{-3}}" is an ordinary action holding the
    // number -3.
    const bool leftTrim = left != std::string_view::npos && left + 3 < src_.size() &&
                          src_[left + 2] == '-' && IsSpace(src_[left + 3]);
    // Both trims can apply to one text; trimNext_ was set by a " -}}" closing the previous action.
    if (trimNext_) text = TrimLeftSpace(text);
    if (leftTrim) text = TrimRightSpace(text);
    trimNext_ = false;
    // A text emptied by trimming yields no token; the position is taken from the trimmed view, so
    // it points at the first byte kept.
    if (!text.empty()) tokens_.push_back({TokenKind::Text, text, static_cast<std::size_t>(text.data() - src_.data()), {}});
    if (left == std::string_view::npos) {
      pos_ = src_.size();
      tokens_.push_back({TokenKind::Eof, {}, pos_, {}});
      done_ = true;
      return;
    }
    pos_ = left;
    tokens_.push_back({TokenKind::LeftDelim, src_.substr(left, 2), left, {}});
    // Skips the "- " of a left trim so the action's tokens start after it.
    pos_ = left + 2 + (leftTrim ? 2 : 0);
    if (At("/*")) return LexComment();
    LexInsideAction();
  }

  void LexComment() {
    const std::size_t close = src_.find("*/", pos_ + 2);
    if (close == std::string_view::npos) return Fail("unclosed comment");
    pos_ = close + 2;
    if (AtRightTrim()) {
      pos_ += 4;
      trimNext_ = true;
    } else if (At(kRight)) {
      pos_ += 2;
    } else {
      return Fail("comment ends before closing delimiter");
    }
    // Removes the LeftDelim pushed by LexText; the texts on either side of a comment become two
    // Text tokens in a row.
    tokens_.pop_back();  // a comment leaves no action behind
  }

  void LexInsideAction() {
    while (!done_) {
      // The right trim is tested before "}}" because " -}}" begins with a space that would
      // otherwise lex as a Space token.
      if (AtRightTrim()) {
        const std::size_t start = pos_;
        pos_ += 4;
        trimNext_ = true;
        return Emit(TokenKind::RightDelim, start);
      }
      if (At(kRight)) {
        const std::size_t start = pos_;
        pos_ += 2;
        return Emit(TokenKind::RightDelim, start);
      }
      // Reaching the end of the source inside an action gives "unclosed action".
      if (pos_ >= src_.size()) return Fail("unclosed action");
      LexActionToken();
    }
  }

  void LexActionToken() {
    const std::size_t start = pos_;
    const char c = src_[pos_];
    if (IsSpace(c)) {
      while (pos_ < src_.size() && IsSpace(src_[pos_]) && !AtRightTrim()) ++pos_;
      if (pos_ == start) return;  // a lone space before " -}}" belongs to the delimiter
      return Emit(TokenKind::Space, start);
    }
    if (c == '"') return LexQuote(start);
    if (c == '`') return LexRawQuote(start);
    if (c == '$') return LexFieldOrVariable(start, TokenKind::Variable);
    // A dot followed by a digit starts a number such as ".5"; any other dot starts a field or is
    // dot itself.
    if (c == '.' && !(pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1]))) return LexFieldOrVariable(start, TokenKind::Field);
    // A sign also starts a number, so a lone "-" lexes as Number "-", which ParseNumber then
    // rejects.
    if (c == '.' || c == '+' || c == '-' || IsDigit(c)) return LexNumber(start);
    if (IsAlphaNumeric(c)) return LexIdentifier(start);
    if (c == '|' || c == '(' || c == ')') {
      ++pos_;
      return Emit(c == '|' ? TokenKind::Pipe : c == '(' ? TokenKind::LeftParen : TokenKind::RightParen, start);
    }
    Fail("bad character " + DescribeRune(src_.substr(pos_)));
  }

  // A dot ends a name, so ".A.B" lexes as two Field tokens that the parser joins into one chain.
  bool AtTerminator() const {
    if (pos_ >= src_.size()) return true;
    const char c = src_[pos_];
    if (IsSpace(c) || c == '.' || c == ',' || c == '|' || c == ':' || c == ')' || c == '(') return true;
    return At(kRight);
  }

  void LexFieldOrVariable(std::size_t start, TokenKind kind) {
    ++pos_;
    // A bare "." is Dot and a bare "$" is Variable.
    if (AtTerminator()) return Emit(kind == TokenKind::Variable ? TokenKind::Variable : TokenKind::Dot, start);
    while (pos_ < src_.size() && IsAlphaNumeric(src_[pos_])) ++pos_;
    // A name must end at a terminator: ".A-B" fails with "bad character" for the dash.
    if (!AtTerminator()) return Fail("bad character " + DescribeRune(src_.substr(pos_)));
    Emit(kind, start);
  }

  void LexIdentifier(std::size_t start) {
    while (pos_ < src_.size() && IsAlphaNumeric(src_[pos_])) ++pos_;
    if (!AtTerminator()) return Fail("bad character " + DescribeRune(src_.substr(pos_)));
    const std::string_view word = src_.substr(start, pos_ - start);
    TokenKind kind = TokenKind::Identifier;
    // Keywords match whole words only, so "ending" stays an Identifier.
    if (word == "true" || word == "false") kind = TokenKind::Bool;
    else if (word == "nil") kind = TokenKind::Nil;
    else if (word == "if") kind = TokenKind::If;
    else if (word == "else") kind = TokenKind::Else;
    else if (word == "end") kind = TokenKind::End;
    else if (word == "range") kind = TokenKind::Range;
    else if (word == "with") kind = TokenKind::With;
    else if (word == "define" || word == "template" || word == "block" || word == "break" || word == "continue")
      kind = TokenKind::OtherKeyword;
    Emit(kind, start);
  }

  void LexNumber(std::size_t start) {
    if (src_[pos_] == '+' || src_[pos_] == '-') ++pos_;
    // Underscores are accepted anywhere among the digits; ParseNumber removes them.
    auto digits = [this] { while (pos_ < src_.size() && (IsDigit(src_[pos_]) || src_[pos_] == '_')) ++pos_; };
    digits();
    if (pos_ < src_.size() && src_[pos_] == '.') ++pos_, digits();
    if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < src_.size() && (src_[pos_] == '+' || src_[pos_] == '-')) ++pos_;
      digits();
    }
    // A letter right after the number fails, taking that letter into the message: "0x1F" gives bad
    // number syntax: "0x".
    if (pos_ < src_.size() && IsAlphaNumeric(src_[pos_])) {
      ++pos_;
      std::string text(src_.substr(start, pos_ - start));
      return Fail("bad number syntax: \"" + text + "\"");
    }
    Emit(TokenKind::Number, start);
  }

  void LexQuote(std::size_t start) {
    ++pos_;
    while (true) {
      // Double-quoted strings cannot span lines; a backslash skips the next byte so \" does not
      // end the string, and the escapes are checked in the parser.
      if (pos_ >= src_.size() || src_[pos_] == '\n') return Fail("unterminated quoted string");
      const char c = src_[pos_++];
      if (c == '\\' && pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      else if (c == '"') break;
    }
    Emit(TokenKind::String, start);
  }

  void LexRawQuote(std::size_t start) {
    // Raw strings run to the next backquote and may hold newlines and "}}".
    const std::size_t close = src_.find('`', pos_ + 1);
    if (close == std::string_view::npos) return Fail("unterminated raw quoted string");
    pos_ = close + 1;
    Emit(TokenKind::RawString, start);
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  bool trimNext_ = false;
  bool done_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

// Used by the parser to describe keyword tokens as "<word>" in errors.
bool IsKeyword(TokenKind kind) {
  return kind == TokenKind::If || kind == TokenKind::Else || kind == TokenKind::End || kind == TokenKind::Range ||
         kind == TokenKind::With || kind == TokenKind::OtherKeyword;
}

// Lexes the whole source at once; the parser works on the complete list.
std::vector<Token> LexTemplate(std::string_view source) { return Lexer(source).Run(); }

}  // namespace monitoring::text
