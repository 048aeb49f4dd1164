#pragma once
// The subset of Go's text/template that the message catalogues and the help
// layouts use: {{.Name}} / {{.A.B}} field access, {{.}}, {{range .X}}...{{end}},
// {{with .X}}...{{end}}, {{if .X}}...{{else}}...{{end}}, string literals such
// as {{ "\t" }}, and trim markers {{- -}}. Data is JSON: objects are records or
// maps, strings are inserted literally (never expanded again).

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::text {

class Template {
 public:
  // Parses once; a malformed template gives the parse error's text, in the
  // form Go writes it ("template: NAME:LINE: ...").
  static Result<Template> Parse(std::string_view name, std::string_view source);

  Result<std::string> Execute(const nlohmann::json& data) const;

  struct Node;

 private:
  std::string name_;
  std::shared_ptr<const Node> root_;
};

// Parse and execute in one step.
Result<std::string> RenderTemplate(std::string_view name, std::string_view source,
                                   const nlohmann::json& data);

}  // namespace monitoring::text
