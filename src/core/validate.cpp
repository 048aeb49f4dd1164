/*
 * Builds one check result per field and joins the failing ones into a single Validation error.
 */
#include "core/validate.hpp"

#include "text/go_format.hpp"

namespace monitoring::core {

// Absence is tested first, so notEmpty matters only when a value is present.
FieldCheck RequiredField(std::string record, std::string field, const std::optional<std::string>& value,
                         bool notEmpty) {
  std::string failed;
  if (!value) {
    failed = "required";
  } else if (notEmpty && value->empty()) {
    failed = "ne";
  }
  return {std::move(record), std::move(field), std::move(failed)};
}

// Checks that pass are skipped, and with none failing the result is success. Record "R", field
// "ID", rule "required" gives the line "Key: 'R.ID' Error:Field validation for 'ID' failed on the
// 'required' tag". The lines are joined by newlines.
Status CheckFields(std::string_view name, const std::vector<FieldCheck>& checks) {
  std::string lines;
  for (const auto& check : checks) {
    if (check.failedRule.empty()) continue;
    if (!lines.empty()) lines += "\n";
    lines += text::Format("Key: '%s.%s' Error:Field validation for '%s' failed on the '%s' tag", check.record,
                          check.field, check.field, check.failedRule);
  }
  if (lines.empty()) return {};
  return Fail(text::Format("%s failed validation:\n%s", name, lines), ErrorKind::Validation);
}

}  // namespace monitoring::core
