/*
 * Parses a search text into a tree of immutable nodes by recursive descent, then evaluates that
 * tree against JSON documents. Parser walks the text once with a single cursor: OR binds loosest,
 * then AND, then NOT, parentheses and single terms. Matching looks up each term's dotted field
 * with FindPath and compares strings, numbers and booleans by their text, descending into arrays.
 * Nodes are shared as const pointers, so a parsed query can be copied and evaluated any number of
 * times.
 */
#include "search_query.hpp"

#include <cctype>

namespace monitoring::sandbox {

// kAll has no children and matches everything; kNot has one child; kAnd and kOr have two or more,
// because combine returns a lone operand unwrapped; only kTerm uses field, value and any_value.
struct SearchQuery::Node {
  enum class Kind { kAll, kTerm, kAnd, kOr, kNot } kind = Kind::kAll;
  std::string field;
  std::string value;
  bool any_value = false;  // the bare "*"
  std::vector<std::shared_ptr<const Node>> children;
};

namespace {

using NodePtr = std::shared_ptr<const SearchQuery::Node>;
using Node = SearchQuery::Node;

// Holds a reference to the text, so the text must outlive the parser; pos_ never moves backward.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  Result<NodePtr> parseAll() {
    auto node = parseOr();
    if (!node) return node;
    skipBlanks();
    // Whatever the OR level could not consume is an error: for "a:1 )" parsing stops at ")" and
    // fails here.
    if (pos_ != text_.size()) return error("unexpected text");
    return node;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;

  std::unexpected<Error> error(const std::string& what) const {
    return Fail("Query is not valid: " + what + " at position " + std::to_string(pos_), ErrorKind::Validation);
  }

  void skipBlanks() {
    while (pos_ < text_.size() && std::isspace((unsigned char)text_[pos_])) ++pos_;
  }

  // Case-sensitive, and the word must end at the text's end, a blank or "(": "ORDER:x" is not read
  // as OR, and "a:1 and b:2" fails as unexpected text. Blanks are skipped even when the word does
  // not match.
  bool keyword(const char* word) {
    skipBlanks();
    std::string_view w(word);
    if (text_.compare(pos_, w.size(), w) != 0) return false;
    std::size_t end = pos_ + w.size();
    if (end < text_.size() && !std::isspace((unsigned char)text_[end]) && text_[end] != '(') return false;
    pos_ = end;
    return true;
  }

  // Whether the next word is AND or OR, without consuming it.
  bool atOperator() const {
    for (std::string_view w : {std::string_view("AND"), std::string_view("OR")}) {
      if (text_.compare(pos_, w.size(), w) != 0) continue;
      std::size_t end = pos_ + w.size();
      if (end == text_.size() || std::isspace((unsigned char)text_[end]) || text_[end] == '(') return true;
    }
    return false;
  }

  // One or more operands from next, separated by word. For "a:1 AND b:2 OR c:3", parseOr gets
  // AND(a,b) from parseAnd, sees OR, then gets the lone term c, giving OR(AND(a,b), c).
  Result<NodePtr> combine(Node::Kind kind, Result<NodePtr> (Parser::*next)(), const char* word) {
    auto first = (this->*next)();
    if (!first) return first;
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->children.push_back(*first);
    while (keyword(word)) {
      auto more = (this->*next)();
      if (!more) return more;
      node->children.push_back(*more);
    }
    if (node->children.size() == 1) return node->children.front();
    return NodePtr(node);
  }

  Result<NodePtr> parseOr() { return combine(Node::Kind::kOr, &Parser::parseAnd, "OR"); }
  Result<NodePtr> parseAnd() { return combine(Node::Kind::kAnd, &Parser::parseUnary, "AND"); }

  Result<NodePtr> parseUnary() {
    // NOT recurses into parseUnary, so it binds tighter than AND: "NOT a:1 AND b:2" is AND(NOT a,
    // b), and "NOT NOT a:1" nests twice.
    if (keyword("NOT")) {
      auto inner = parseUnary();
      if (!inner) return inner;
      auto node = std::make_shared<Node>();
      node->kind = Node::Kind::kNot;
      node->children.push_back(*inner);
      return NodePtr(node);
    }
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      auto inner = parseOr();
      if (!inner) return inner;
      skipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') return error("missing \")\"");
      ++pos_;
      return inner;
    }
    return parseTerm();
  }

  // A field is letters, digits, "_", "." or "-", with no blank before the colon: "region :x" fails
  // with expected ":".
  Result<NodePtr> parseTerm() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum((unsigned char)text_[pos_]) || text_[pos_] == '_' ||
                                   text_[pos_] == '.' || text_[pos_] == '-')) {
      ++pos_;
    }
    if (pos_ == start) return error("expected a field name");
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::kTerm;
    node->field = text_.substr(start, pos_ - start);
    if (pos_ >= text_.size() || text_[pos_] != ':') return error("expected \":\" after " + node->field);
    ++pos_;
    skipBlanks();
    // "region:  AND ..." (nothing between the colon and the next operator)
    // is a term with an empty value, not a term whose value is "AND".
    if (atOperator()) return NodePtr(node);
    auto value = parseValue(*node);
    if (!value) return std::unexpected(value.error());
    return NodePtr(node);
  }

  // Inside quotes a backslash takes the next character as it is, and "*" stays literal because
  // any_value is left false. An unquoted value ends only at a blank or parenthesis, so
  // "id:crn:v1:x" has the value "crn:v1:x".
  Result<void> parseValue(Node& node) {
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        node.value += text_[pos_++];
      }
      if (pos_ >= text_.size()) return error("unterminated phrase");
      ++pos_;
      return {};
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace((unsigned char)text_[pos_]) && text_[pos_] != ')' &&
           text_[pos_] != '(') {
      ++pos_;
    }
    // An empty value ("doc.resource_group_id:") matches only an empty field.
    node.value = text_.substr(start, pos_ - start);
    node.any_value = node.value == "*";
    return {};
  }
};

// Numbers and booleans are compared by their JSON text, so 5 matches "5" and true matches "true".
// An array matches when any element does, at any depth; objects never match.
bool valueMatches(const nlohmann::json& found, const std::string& wanted) {
  if (found.is_array()) {
    for (const auto& element : found) {
      if (valueMatches(element, wanted)) return true;
    }
    return false;
  }
  if (found.is_string()) return found.get_ref<const std::string&>() == wanted;
  if (found.is_boolean() || found.is_number()) return found.dump() == wanted;
  return false;
}

bool evaluate(const Node& node, const nlohmann::json& item) {
  switch (node.kind) {
    case Node::Kind::kAll:
      return true;
    case Node::Kind::kNot:
      return !evaluate(*node.children.front(), item);
    case Node::Kind::kAnd:
      for (const auto& child : node.children) {
        if (!evaluate(*child, item)) return false;
      }
      return true;
    case Node::Kind::kOr:
      for (const auto& child : node.children) {
        if (evaluate(*child, item)) return true;
      }
      return false;
    case Node::Kind::kTerm: {
      const nlohmann::json* found = FindPath(item, node.field);
      // A missing or null field fails even the "*" term, so "NOT x:*" matches items where x is
      // absent or null.
      if (found == nullptr || found->is_null()) return false;
      return node.any_value || valueMatches(*found, node.value);
    }
  }
  return false;
}

}  // namespace

// Splits at every dot, so a key that itself contains a dot cannot be reached. The returned pointer
// points into doc and is valid only as long as doc is unchanged.
const nlohmann::json* FindPath(const nlohmann::json& doc, const std::string& path) {
  const nlohmann::json* current = &doc;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = path.find('.', start);
    std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!current->is_object()) return nullptr;
    auto it = current->find(step);
    if (it == current->end()) return nullptr;
    current = &*it;
    if (dot == std::string::npos) return current;
    start = dot + 1;
  }
}

Result<SearchQuery> SearchQuery::Parse(const std::string& text) {
  SearchQuery query;
  // Text of only spaces, tabs, CR and LF skips the parser and gets a default kAll node.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    query.root_ = std::make_shared<Node>();
    return query;
  }
  Parser parser(text);
  auto root = parser.parseAll();
  if (!root) return Fail(root.error());
  query.root_ = *root;
  return query;
}

bool SearchQuery::Matches(const nlohmann::json& item) const { return evaluate(*root_, item); }

}  // namespace monitoring::sandbox
