/*
 * Executes a parsed template against JSON data, appending each node's output to one string.
 * Executor carries the current dot as a Value (a reference into the data, an owned constant, or
 * nothing) down through Walk: if and with test truth, with and range rebind dot, and actions
 * print. Any failure throws ExecError, which ExecuteTemplateTree turns into a failed Result with
 * no partial output. The String methods rebuild a node's source text for the context of an error
 * message.
 */
#include <algorithm>
#include <optional>

#include "text/float_digits.hpp"
#include "text/template_node.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::text {

// Operands are joined by single spaces and commands by " | ", so commands [[.A], [.B]] give ".A |
// .B".
std::string Pipeline::String() const {
  std::string out;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) out += " | ";
    for (std::size_t k = 0; k < commands[i].size(); ++k) {
      if (k > 0) out += ' ';
      out += commands[i][k].text;
    }
  }
  return out;
}

// Rebuilds a node as template text for an error context: an if with an else gives "{{if
// .X}}...{{else}}...{{end}}".
std::string TemplateNode::String() const {
  auto join = [](const std::vector<std::unique_ptr<Node>>& nodes) {
    std::string s;
    for (const auto& n : nodes) s += n->String();
    return s;
  };
  switch (kind) {
    case Kind::List: return join(list);
    case Kind::Text: return text;
    case Kind::Action: return "{{" + pipe.String() + "}}";
    default: break;
  }
  // The switch above has returned for List, Text and Action, so only If, With and Range reach this
  // line.
  const char* word = kind == Kind::If ? "if" : kind == Kind::With ? "with" : "range";
  std::string out = "{{" + std::string(word) + " " + pipe.String() + "}}" + join(list);
  if (hasElse) out += "{{else}}" + join(elseList);
  return out + "{{end}}";
}

namespace {

// Thrown only inside this file and caught in ExecuteTemplateTree.
struct ExecError {
  std::string message;
};

// Keeps the first 20 runes and marks the cut with "..."; DecodeRune steps whole characters, so a
// multi-byte character is never split. A text of 20 runes or fewer comes back unchanged.
std::string ErrorContext(std::string text) {
  std::size_t end = 0;
  int runes = 0;
  while (end < text.size() && runes < 20) end += DecodeRune(std::string_view(text).substr(end)).size, ++runes;
  if (end < text.size()) return text.substr(0, end) + "...";
  return text;
}

template <class Json>
class Executor {
 public:
  // A value during execution: a reference into the data, an owned constant,
  // or no value at all (a missing map key).
  struct Value {
    // Points into the data given to the constructor, so that data must outlive the Executor.
    const Json* ref = nullptr;
    std::optional<Json> owned;
    // An owned constant takes precedence over ref; when both are empty the value is missing.
    const Json* get() const { return owned ? &*owned : ref; }
    bool missing() const { return get() == nullptr; }
  };

  Executor(std::string_view name, const Json& data) : name_(name) {
    // With null data root_ stays missing, so {{.}} prints "<no value>" and chains on dot or $
    // yield no value instead of the nil-pointer error.
    if (!data.is_null()) root_.ref = &data;  // nil data behaves as no value, as in Go
  }

  std::string Run(const TemplateNode& node) {
    // Dot starts as the root; out_ is moved out, so one Executor serves one run.
    Walk(node, root_);
    return std::move(out_);
  }

 private:
  template <class Where>
  [[noreturn]] void Errorf(const Where& at, const std::string& context, const std::string& message) const {
    // Produces "template: NAME:LINE:COL: executing "NAME" at <CONTEXT>: MESSAGE"; `at` is any
    // operand or node carrying line and col.
    throw ExecError{"template: " + name_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.col) +
                    ": executing \"" + name_ + "\" at <" + ErrorContext(context) + ">: " + message};
  }

  void WalkList(const std::vector<std::unique_ptr<TemplateNode>>& list, const Value& dot) {
    for (const auto& child : list) Walk(*child, dot);
  }

  void Walk(const TemplateNode& node, const Value& dot) {
    switch (node.kind) {
      case TemplateNode::Kind::List: return WalkList(node.list, dot);
      case TemplateNode::Kind::Text: out_ += node.text; return;
      case TemplateNode::Kind::Action: return Print(EvalPipeline(node.pipe, dot));
      case TemplateNode::Kind::If:
      case TemplateNode::Kind::With: {
        Value value = EvalPipeline(node.pipe, dot);
        // Only with rebinds dot to the tested value for its body; the else list always runs with
        // the outer dot.
        if (IsTrue(value)) WalkList(node.list, node.kind == TemplateNode::Kind::With ? value : dot);
        else WalkList(node.elseList, dot);
        return;
      }
      case TemplateNode::Kind::Range: return WalkRange(node, dot);
    }
  }

  void WalkRange(const TemplateNode& node, const Value& dot) {
    const Value value = EvalPipeline(node.pipe, dot);
    const Json* v = value.get();
    // Missing, null, and an empty array or object choose the else list; a string, number or bool
    // falls through to the error below.
    if (v == nullptr || v->is_null() || ((v->is_array() || v->is_object()) && v->empty()))
      return WalkList(node.elseList, dot);
    if (v->is_array()) {
      // Each element is referenced, not copied, and becomes dot for one pass of the body.
      for (const auto& element : *v) WalkList(node.list, Value{&element, std::nullopt});
      return;
    }
    if (!v->is_object()) Errorf(node, node.String(), "range can't iterate over " + Format(*v, true));
    // Objects are ranged over by value in ascending key order, whatever order the Json type itself
    // keeps.
    for (const auto* element : SortedValues(*v)) WalkList(node.list, Value{element, std::nullopt});
  }

  // Map members in ascending key order, the order Go ranges over a map.
  static std::vector<const Json*> SortedValues(const Json& object) {
    std::vector<std::pair<const std::string*, const Json*>> items;
    items.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) items.emplace_back(&it.key(), &it.value());
    // Keys compare with std::string's <, byte by byte.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<const Json*> values;
    values.reserve(items.size());
    for (const auto& item : items) values.push_back(item.second);
    return values;
  }

  Value EvalPipeline(const Pipeline& pipe, const Value& dot) {
    Value value;
    // Every command sees the same dot, and each after the first is passed hasFinal, which
    // EvalCommand rejects; so only a pipeline of one command can succeed.
    for (std::size_t i = 0; i < pipe.commands.size(); ++i) value = EvalCommand(pipe.commands[i], dot, i > 0);
    return value;
  }

  Value EvalCommand(const Command& command, const Value& dot, bool hasFinal) {
    const Operand& first = command.front();
    // No functions or methods exist here, so extra operands or a piped-in value always fail; a
    // field chain names its last element as the non-method.
    if (command.size() > 1 || hasFinal) {
      if (first.kind == Operand::Kind::Field || (first.kind == Operand::Kind::Variable && !first.chain.empty()))
        Errorf(first, first.text, first.chain.back() + " is not a method but has arguments");
      Errorf(first, first.text, "can't give argument to non-function " + first.text);
    }
    switch (first.kind) {
      case Operand::Kind::Dot: return dot;
      case Operand::Kind::Field: return EvalChain(first, dot);
      // Chains on $ start from the root data, not from dot, so they still reach the top inside
      // with and range.
      case Operand::Kind::Variable: return EvalChain(first, root_);
      // Errorf never returns, so this case does not fall through into Constant.
      case Operand::Kind::Nil: Errorf(first, first.text, "nil is not a command");
      case Operand::Kind::Constant: break;
    }
    Value constant;
    // The constant is copied into the Value, so it lives as long as the Value does.
    constant.owned = Json(first.constant);
    return constant;
  }

  Value EvalChain(const Operand& operand, const Value& start) {
    Value current = start;
    for (const auto& name : operand.chain) {
      const Json* v = current.get();
      // Once a chain has no value it stays without one; a missing key below returns the same way,
      // so .A.B.C with no A prints "<no value>".
      if (v == nullptr) return Value{};  // no value stays no value
      // A null met before the chain ends is an error, unlike a missing key: with {"A":null}, .A.B
      // fails with "nil pointer evaluating interface {}.B".
      if (v->is_null()) Errorf(operand, operand.text, "nil pointer evaluating interface {}." + name);
      if (!v->is_object()) Errorf(operand, operand.text, "can't evaluate field " + name + " in type " + GoType(*v));
      const auto it = v->find(name);
      if (it == v->end()) return Value{};
      current = Value{&*it, std::nullopt};
    }
    return current;
  }

  // The Go type a decoded JSON value would have, for error texts: every number is float64 and
  // anything not matched above is the map type.
  static std::string GoType(const Json& v) {
    if (v.is_string()) return "string";
    if (v.is_boolean()) return "bool";
    if (v.is_number()) return "float64";
    if (v.is_array()) return "[]interface {}";
    return "map[string]interface {}";
  }

  // Go's truth: missing, null, false, zero, the empty string and an empty array or object are
  // false; everything else is true.
  static bool IsTrue(const Value& value) {
    const Json* v = value.get();
    if (v == nullptr || v->is_null()) return false;
    if (v->is_boolean()) return v->template get<bool>();
    if (v->is_number_float()) return v->template get<double>() != 0;
    if (v->is_number()) return v->template get<std::int64_t>() != 0;
    if (v->is_string()) return !v->template get_ref<const std::string&>().empty();
    return !v->empty();
  }

  // fmt's %v of a decoded JSON value; nested null prints as <nil>.
  static std::string Format(const Json& v, bool top) {
    // A top-level null prints "<no value>" and a nested one "<nil>", so [1,null] prints "[1
    // <nil>]".
    if (v.is_null()) return top ? "<no value>" : "<nil>";
    if (v.is_string()) return v.template get<std::string>();
    if (v.is_boolean()) return v.template get<bool>() ? "true" : "false";
    if (v.is_number_float()) return FormatGoFloat(v.template get<double>());
    if (v.is_number_unsigned()) return std::to_string(v.template get<std::uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.template get<std::int64_t>());
    if (v.is_array()) {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i) out += (i > 0 ? " " : "") + Format(v[i], false);
      return out + "]";
    }
    // Objects print as Go prints a map, keys sorted: {"b":1,"a":"x"} gives "map[a:x b:1]".
    std::vector<std::pair<std::string, const Json*>> items;
    for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(it.key(), &it.value());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "map[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? " " : "") + items[i].first + ":" + Format(*items[i].second, false);
    return out + "]";
  }

  void Print(const Value& value) {
    const Json* v = value.get();
    // Strings are inserted as they are, never quoted or expanded again.
    if (v == nullptr) out_ += "<no value>";
    else if (v->is_string()) out_ += v->template get_ref<const std::string&>();
    else out_ += Format(*v, true);
  }

  std::string name_;
  Value root_;
  std::string out_;
};

}  // namespace

template <class Json>
Result<std::string> ExecuteTemplateTree(std::string_view name, const TemplateNode& root, const Json& data) {
  // The output built so far is dropped when an ExecError is caught.
  try {
    return Executor<Json>(name, data).Run(root);
  } catch (const ExecError& e) {
    return Fail(e.message);
  }
}

// The instantiation Template::Execute uses, for nlohmann::json data.
template Result<std::string> ExecuteTemplateTree(std::string_view, const TemplateNode&, const nlohmann::json&);

}  // namespace monitoring::text
