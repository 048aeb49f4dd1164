/*
 * Builds the template tree by recursive descent over the token list the lexer produced up front:
 * Parse and ItemList gather items, Action dispatches on the first word, Control builds if, with
 * and range blocks, and ParsePipeline, ParseCommand, ParseOperand and ParseTerm read an action's
 * operands. Errors are thrown as ParseError carrying the offset of the last token consumed, and
 * ParseTemplateTree turns it into "template: NAME:LINE: message". A table of newline offsets turns
 * byte offsets into lines and columns. Functions, variables other than $, parentheses and
 * define-like keywords are rejected here, not at execution.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "text/go_format.hpp"
#include "text/template_lexer.hpp"
#include "text/template_node.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

// Thrown only inside this file and caught in ParseTemplateTree.
struct ParseError {
  std::string message;
  // Byte offset of the last token consumed; only its line is reported.
  std::size_t pos;
};

// Go's description of a token in parse errors.
std::string Describe(const Token& t) {
  if (t.kind == TokenKind::Eof) return "EOF";
  if (t.kind == TokenKind::Error) return t.message;
  if (IsKeyword(t.kind) || t.kind == TokenKind::Dot || t.kind == TokenKind::Nil) return "<" + std::string(t.value) + ">";
  // Any other token is quoted, cut to its first 10 runes with "..." after, so a long string
  // literal stays short in the message.
  std::size_t end = 0;
  int runes = 0;
  while (end < t.value.size() && runes < 10) end += DecodeRune(t.value.substr(end)).size, ++runes;
  if (end < t.value.size()) return Quote(t.value.substr(0, end)) + "...";
  return Quote(t.value);
}

bool AppendUtf8(std::string& out, unsigned long r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return false;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
  return true;
}

bool ReadNumberEscape(std::string_view in, std::size_t& i, std::size_t digits, int base, std::string& out, bool isByte) {
  if (i + digits > in.size()) return false;
  unsigned long value = 0;
  const auto [p, ec] = std::from_chars(in.data() + i, in.data() + i + digits, value, base);
  if (ec != std::errc() || p != in.data() + i + digits) return false;
  i += digits;
  if (isByte) {
    if (value > 255) return false;
    out += static_cast<char>(value);
    return true;
  }
  return AppendUtf8(out, value);
}

// strconv.Unquote of a double-quoted literal; false on bad syntax.
bool UnquoteInto(std::string_view quoted, std::string& out) {
  // Drops the surrounding quotes, which the lexer's String token always has; bytes outside escapes
  // are copied unchanged.
  const std::string_view in = quoted.substr(1, quoted.size() - 2);
  for (std::size_t i = 0; i < in.size();) {
    const char c = in[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= in.size()) return false;
    const char e = in[i++];
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': if (!ReadNumberEscape(in, i, 2, 16, out, true)) return false; break;
      case 'u': if (!ReadNumberEscape(in, i, 4, 16, out, false)) return false; break;
      case 'U': if (!ReadNumberEscape(in, i, 8, 16, out, false)) return false; break;
      default:
        if (e < '0' || e > '7') return false;
        // The first digit of an octal escape belongs to the value, so the index steps back onto
        // it: "\101" reads 101 in base 8, which is 65. Exactly three digits are needed, so "\0"
        // fails.
        --i;
        if (!ReadNumberEscape(in, i, 3, 8, out, true)) return false;
    }
  }
  return true;
}

class Parser {
 public:
  // Lexes the whole source first and records every newline offset for Position, LineOf and Place.
  Parser(std::string_view name, std::string_view source) : name_(name), source_(source), tokens_(LexTemplate(source)) {
    for (std::size_t i = 0; i < source.size(); ++i)
      if (source[i] == '\n') newlines_.push_back(i);
  }

  // At top level a stray {{end}} or {{else}} is an error, since no block is open to take it.
  std::shared_ptr<const TemplateNode> Parse() {
    auto root = std::make_unique<TemplateNode>();
    while (Peek().kind != TokenKind::Eof) {
      Item item = TextOrAction();
      if (item.marker != Marker::None) Errorf(item.marker == Marker::End ? "unexpected {{end}}" : "unexpected {{else}}");
      root->list.push_back(std::move(item.node));
    }
    return root;
  }

  std::string Position(std::size_t pos, bool withColumn) const {
    const auto it = std::lower_bound(newlines_.begin(), newlines_.end(), pos);
    const std::size_t line = static_cast<std::size_t>(it - newlines_.begin()) + 1;
    std::string out = name_ + ":" + std::to_string(line);
    if (withColumn) out += ":" + std::to_string(pos - (it == newlines_.begin() ? 0 : *(it - 1) + 1));
    return out;
  }

 private:
  static constexpr int kMaxControlDepth = 1000;
  struct DepthGuard {
    // Raises the count on entry to Control and lowers it on exit, including when an error is
    // thrown through.
    explicit DepthGuard(int& counter) : depth(counter) { ++depth; }
    ~DepthGuard() { --depth; }
    int& depth;
  };

  enum class Marker { None, End, Else };
  struct Item {
    std::unique_ptr<TemplateNode> node;
    Marker marker = Marker::None;
  };

  [[noreturn]] void Errorf(std::string message) const { throw ParseError{std::move(message), last_}; }

  // The last token (Eof or Error) repeats for reads past the end.
  const Token& Peek() const { return tokens_[std::min(index_, tokens_.size() - 1)]; }
  // Records the token's offset in last_, the position errors report; the index may pass the end,
  // which Peek clamps.
  const Token& Next() {
    const Token& t = Peek();
    last_ = t.pos;
    ++index_;
    return t;
  }
  // Undoes one Next so that token is read again; last_ keeps the offset already recorded.
  void Backup() { --index_; }
  const Token& PeekNonSpace() {
    while (Peek().kind == TokenKind::Space) Next();
    return Peek();
  }
  const Token& NextNonSpace() {
    PeekNonSpace();
    return Next();
  }

  // Lexer errors keep their own message, and when the action began on an earlier line its start is
  // added. For a message ending in " action" only " started at NAME:LINE" is added, giving
  // "unclosed action started at NAME:1".
  [[noreturn]] void Unexpected(const Token& t, std::string_view context) {
    if (t.kind == TokenKind::Error) {
      std::string extra;
      if (LineOf(actionStart_) != LineOf(t.pos)) {
        extra = " in action started at " + Position(actionStart_, false);
        if (t.message.ends_with(" action")) extra = extra.substr(std::string_view(" in action").size());
      }
      Errorf(t.message + extra);
    }
    Errorf("unexpected " + Describe(t) + " in " + std::string(context));
  }

  // Zero-based line index, used only to compare two offsets.
  std::size_t LineOf(std::size_t pos) const {
    return static_cast<std::size_t>(std::lower_bound(newlines_.begin(), newlines_.end(), pos) - newlines_.begin());
  }

  // Sets a 1-based line and 0-based column, computed as in Position.
  template <class T>
  void Place(T& target, std::size_t pos) const {
    const auto it = std::lower_bound(newlines_.begin(), newlines_.end(), pos);
    target.line = static_cast<int>(it - newlines_.begin()) + 1;
    target.col = static_cast<int>(pos - (it == newlines_.begin() ? 0 : *(it - 1) + 1));
  }

  Item TextOrAction() {
    const Token& t = NextNonSpace();
    if (t.kind == TokenKind::Text) {
      auto node = std::make_unique<TemplateNode>();
      node->kind = TemplateNode::Kind::Text;
      node->text = std::string(t.value);
      Place(*node, t.pos);
      return {std::move(node)};
    }
    if (t.kind == TokenKind::LeftDelim) {
      // Remembered so a lexer error can name the line where the action began.
      actionStart_ = t.pos;
      return Action();
    }
    Unexpected(t, "input");
  }

  Item Action() {
    const Token& t = NextNonSpace();
    switch (t.kind) {
      case TokenKind::Else: return ElseControl();
      // {{end}} takes nothing more, so "{{end x}}" fails.
      case TokenKind::End: Expect(TokenKind::RightDelim, "end"); return {nullptr, Marker::End};
      case TokenKind::If: return {Control(TemplateNode::Kind::If, "if")};
      case TokenKind::Range: return {Control(TemplateNode::Kind::Range, "range")};
      case TokenKind::With: return {Control(TemplateNode::Kind::With, "with")};
      case TokenKind::OtherKeyword: Errorf("{{" + std::string(t.value) + "}} is not supported here");
      default: break;
    }
    // Puts the first token back so ParsePipeline reads it as an operand.
    Backup();
    auto node = std::make_unique<TemplateNode>();
    node->kind = TemplateNode::Kind::Action;
    node->pipe = ParsePipeline("command");
    node->line = node->pipe.line, node->col = node->pipe.col;
    return {std::move(node)};
  }

  void Expect(TokenKind kind, std::string_view context) {
    const Token& t = NextNonSpace();
    if (t.kind != kind) Unexpected(t, context);
  }

  Item ElseControl() {
    const TokenKind after = PeekNonSpace().kind;
    // "else if" / "else with" stay pending: the control reads them as a nested block.
    if (after != TokenKind::If && after != TokenKind::With) Expect(TokenKind::RightDelim, "else");
    return {nullptr, Marker::Else};
  }

  std::unique_ptr<TemplateNode> Control(TemplateNode::Kind kind, std::string_view context) {
    // Blocks (and "else if" chains) nest by recursion here, and again when
    // the tree is executed and destroyed: a bound keeps a template from
    // exhausting the stack. The catalogues and help layouts nest a few levels.
    const DepthGuard guard(depth_);
    // Every open if, with and range counts, and so does each link of an else-if chain: a chain of
    // 1001 links fails.
    if (depth_ > kMaxControlDepth) {
      Errorf("control structures nested deeper than " + std::to_string(kMaxControlDepth) + " levels");
    }
    auto node = std::make_unique<TemplateNode>();
    node->kind = kind;
    node->pipe = ParsePipeline(context);
    node->line = node->pipe.line, node->col = node->pipe.col;
    Marker next = ItemList(node->list);
    if (next == Marker::Else) {
      node->hasElse = true;
      const TokenKind pending = Peek().kind;
      // "else if" continues only an if and "else with" only a with; the nested control reads the
      // one {{end}} that closes the whole chain.
      if ((kind == TemplateNode::Kind::If && pending == TokenKind::If) ||
          (kind == TemplateNode::Kind::With && pending == TokenKind::With)) {
        Next();
        node->elseList.push_back(Control(kind, context));
        return node;
      }
      // A mismatched pair such as "{{if}}...{{else with}}" or any "else if" inside a range fails
      // as unexpected in else.
      if (pending == TokenKind::If || pending == TokenKind::With) Unexpected(Next(), "else");
      next = ItemList(node->elseList);
      // A further {{else}} after a plain else, including "{{else if ...}}", fails here.
      if (next != Marker::End) Errorf("expected end; found {{else}}");
    }
    return node;
  }

  // Collects items until an {{end}} or {{else}} marker; reaching EOF is an error, and Next
  // consumes the Eof token first so the error points at the end of the source.
  Marker ItemList(std::vector<std::unique_ptr<TemplateNode>>& list) {
    while (PeekNonSpace().kind != TokenKind::Eof) {
      Item item = TextOrAction();
      if (item.marker != Marker::None) return item.marker;
      list.push_back(std::move(item.node));
    }
    Next();
    Errorf("unexpected EOF");
  }

  Pipeline ParsePipeline(std::string_view context) {
    Pipeline pipe;
    // The pipeline is placed at its first non-space token.
    Place(pipe, PeekNonSpace().pos);
    while (true) {
      const Token& t = NextNonSpace();
      switch (t.kind) {
        case TokenKind::RightDelim:
          CheckPipeline(pipe, context);
          return pipe;
        // Tokens that can start an operand are put back for ParseCommand; any other token, such as
        // a keyword, is unexpected in this context.
        case TokenKind::Bool: case TokenKind::Dot: case TokenKind::Field: case TokenKind::Identifier:
        case TokenKind::Number: case TokenKind::Nil: case TokenKind::RawString: case TokenKind::String:
        case TokenKind::Variable: case TokenKind::LeftParen:
          Backup();
          pipe.commands.push_back(ParseCommand());
          break;
        default:
          Unexpected(t, context);
      }
    }
  }

  void CheckPipeline(const Pipeline& pipe, std::string_view context) {
    // An empty action such as "{{}}" gives "missing value for command".
    if (pipe.commands.empty()) Errorf("missing value for " + std::string(context));
    for (std::size_t i = 1; i < pipe.commands.size(); ++i) {
      const auto kind = pipe.commands[i].front().kind;
      // Stages after the first take the piped value, which constants, dot and nil cannot; ".A | 3"
      // fails at stage 2.
      if (kind == Operand::Kind::Constant || kind == Operand::Kind::Dot || kind == Operand::Kind::Nil)
        Errorf("non executable command in pipeline stage " + std::to_string(i + 1));
    }
  }

  // Operands are separated by Space tokens; the command ends at "|", which is consumed, or at "}}"
  // or ")", which are put back for the caller. "{{.A .B}}" parses as one command of two operands
  // and fails only at execution.
  Command ParseCommand() {
    Command command;
    while (true) {
      PeekNonSpace();
      if (auto operand = ParseOperand()) command.push_back(std::move(*operand));
      const Token& t = Next();
      if (t.kind == TokenKind::Space) continue;
      if (t.kind == TokenKind::RightDelim || t.kind == TokenKind::RightParen) Backup();
      else if (t.kind != TokenKind::Pipe) Unexpected(t, "operand");
      break;
    }
    if (command.empty()) Errorf("empty command");
    return command;
  }

  std::optional<Operand> ParseOperand() {
    std::optional<Operand> operand = ParseTerm();
    // Field tokens written directly after a term join its chain: "$.A.B" becomes a Variable with
    // chain A, B, and ".A.B" a Field with the same chain.
    if (!operand || Peek().kind != TokenKind::Field) return operand;
    Place(*operand, Peek().pos);  // a chain is placed at its second element
    while (Peek().kind == TokenKind::Field) {
      const Token& f = Next();
      operand->chain.emplace_back(f.value.substr(1));
      operand->text += f.value;
    }
    // Only fields and $ take a chain: "\"x\".Y" fails naming the term "\"x\"", cut from the
    // operand's text by ChainLength.
    if (operand->kind != Operand::Kind::Field && operand->kind != Operand::Kind::Variable) {
      const std::string term = operand->text.substr(0, operand->text.size() - ChainLength(*operand));
      Errorf("unexpected . after term " + Quote(term));
    }
    return operand;
  }

  // Each name plus its leading dot, the length the chain added to the operand's text.
  static std::size_t ChainLength(const Operand& o) {
    std::size_t n = 0;
    for (const auto& name : o.chain) n += name.size() + 1;
    return n;
  }

  // A token that cannot start an operand is put back and no operand returned; identifiers,
  // variables other than $ and "(" fail, as no functions, other variables or nested pipelines
  // exist.
  std::optional<Operand> ParseTerm() {
    const Token& t = NextNonSpace();
    Operand o;
    o.text = std::string(t.value);
    Place(o, t.pos);
    switch (t.kind) {
      case TokenKind::Identifier: Errorf("function " + Quote(t.value) + " not defined");
      case TokenKind::Dot: o.kind = Operand::Kind::Dot; return o;
      case TokenKind::Nil: o.kind = Operand::Kind::Nil; return o;
      case TokenKind::Variable:
        if (t.value != "$") Errorf("undefined variable " + Quote(t.value));
        o.kind = Operand::Kind::Variable;
        return o;
      case TokenKind::Field:
        o.kind = Operand::Kind::Field;
        o.chain.emplace_back(t.value.substr(1));
        return o;
      case TokenKind::Bool: o.kind = Operand::Kind::Constant; o.constant = t.value == "true"; return o;
      case TokenKind::Number: o.kind = Operand::Kind::Constant; o.constant = ParseNumber(t.value); return o;
      case TokenKind::String: {
        std::string value;
        if (!UnquoteInto(t.value, value)) Errorf("invalid syntax");
        o.kind = Operand::Kind::Constant, o.constant = std::move(value);
        return o;
      }
      case TokenKind::RawString: {
        std::string value;
        // Raw strings take no escapes; only carriage returns are dropped.
        for (char c : t.value.substr(1, t.value.size() - 2))
          if (c != '\r') value += c;
        o.kind = Operand::Kind::Constant, o.constant = std::move(value);
        return o;
      }
      case TokenKind::LeftParen: Errorf("parenthesized pipelines are not supported");
      default: Backup(); return std::nullopt;
    }
  }

  // Underscores are dropped; text without ".", "e" or "E" becomes an int64 when it fits, so
  // "1_000" is 1000, while "9223372036854775808" overflows and falls back to a double.
  nlohmann::json ParseNumber(std::string_view text) {
    std::string digits;
    for (char c : text)
      if (c != '_') digits += c;
    if (digits.find_first_of(".eE") == std::string::npos) {
      std::int64_t value = 0;
      // from_chars takes no leading plus, so "+5" is read from the 5.
      const char* begin = digits.data() + (digits[0] == '+' ? 1 : 0);
      const auto [p, ec] = std::from_chars(begin, digits.data() + digits.size(), value);
      if (ec == std::errc() && p == digits.data() + digits.size()) return value;
    }
    char* end = nullptr;
    // strtod must consume the whole text: "1e" stops before the "e" and fails as illegal number
    // syntax.
    const double value = std::strtod(digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size() || text.back() == '_')
      Errorf("illegal number syntax: " + Quote(text));
    return value;
  }

  std::string name_;
  std::string_view source_;
  std::vector<Token> tokens_;
  std::vector<std::size_t> newlines_;
  // Index of the next token; Peek clamps it to the last token.
  std::size_t index_ = 0;
  std::size_t last_ = 0;
  std::size_t actionStart_ = 0;
  // Open control structures, checked against kMaxControlDepth.
  int depth_ = 0;
};

}  // namespace

Result<std::shared_ptr<const TemplateNode>> ParseTemplateTree(std::string_view name, std::string_view source) {
  Parser parser(name, source);
  try {
    return parser.Parse();
  } catch (const ParseError& e) {
    // Parse errors name only the line of the last token consumed; execution errors name a line and
    // a column.
    return Fail("template: " + parser.Position(e.pos, false) + ": " + e.message, ErrorKind::Generic);
  }
}

}  // namespace monitoring::text
