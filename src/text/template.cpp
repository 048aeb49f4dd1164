/*
 * Template parses its source once into a shared tree that Execute runs against JSON data as often
 * as needed; RenderTemplate chains both steps for a single use and passes the first error through.
 */
#include "text/template.hpp"

#include "text/template_node.hpp"

namespace monitoring::text {

Result<Template> Template::Parse(std::string_view name, std::string_view source) {
  auto tree = ParseTemplateTree(name, source);
  if (!tree) return Fail(std::move(tree.error()));
  Template t;
  t.name_ = std::string(name);
  t.root_ = std::move(*tree);
  return t;
}

Result<std::string> Template::Execute(const nlohmann::json& data) const {
  // A default-constructed Template has no tree, so it renders as empty text instead of failing.
  if (!root_) return std::string();
  return ExecuteTemplateTree(name_, *root_, data);
}

Result<std::string> RenderTemplate(std::string_view name, std::string_view source, const nlohmann::json& data) {
  auto t = Template::Parse(name, source);
  if (!t) return Fail(std::move(t.error()));
  return t->Execute(data);
}

}  // namespace monitoring::text
