#pragma once
// The parse tree of a template (internal to the text module).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/template.hpp"

namespace monitoring::text {

// One operand of a command: a field chain on dot or on $, dot itself, or a
// constant.
struct Operand {
  enum class Kind { Field, Variable, Dot, Constant, Nil };
  Kind kind = Kind::Dot;
  std::vector<std::string> chain;  // field names after dot or $
  nlohmann::json constant;         // string, bool or number
  std::string text;                // as written, for error contexts
  int line = 1, col = 0;           // where it stands in the source, for error texts
};

using Command = std::vector<Operand>;

struct Pipeline {
  std::vector<Command> commands;
  int line = 1, col = 0;
  std::string String() const;
};

struct Template::Node {
  enum class Kind { List, Text, Action, If, With, Range };
  Kind kind = Kind::List;
  int line = 1, col = 0;
  std::string text;                      // Text
  Pipeline pipe;                         // Action, If, With, Range
  std::vector<std::unique_ptr<Node>> list;      // List: children; If/With/Range: body
  std::vector<std::unique_ptr<Node>> elseList;  // If/With/Range
  bool hasElse = false;
  std::string String() const;
};

using TemplateNode = Template::Node;

}  // namespace monitoring::text

namespace monitoring::text {

Result<std::shared_ptr<const TemplateNode>> ParseTemplateTree(std::string_view name, std::string_view source);

template <class Json>
Result<std::string> ExecuteTemplateTree(std::string_view name, const TemplateNode& root, const Json& data);

}  // namespace monitoring::text
