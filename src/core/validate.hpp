#pragma once
// Validation of option records. A record with rules offers
//   std::vector<FieldCheck> ValidationChecks() const;
// built with RequiredField; records without it always pass.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace monitoring::core {

struct FieldCheck {
  std::string record;  // "UpdateResourceInstanceOptions"
  std::string field;   // "ID"
  std::string failedRule;  // empty when the field passes: "required" or "ne"
};

// A field marked required (and with notEmpty also "not the empty text").
FieldCheck RequiredField(std::string record, std::string field, const std::optional<std::string>& value,
                         bool notEmpty);

// "<name> failed validation:\n<one line per failing field>", or success.
Status CheckFields(std::string_view name, const std::vector<FieldCheck>& checks);

// An absent record is "<name> cannot be nil"; otherwise its rules apply.
template <class T>
Status ValidateStruct(const T* options, std::string_view name) {
  if (!options) return Fail(std::string(name) + " cannot be nil", ErrorKind::Validation);
  if constexpr (requires(const T& o) { o.ValidationChecks(); }) {
    return CheckFields(name, options->ValidationChecks());
  } else {
    return {};
  }
}

// True when the value is absent: a null pointer or an empty optional.
template <class T>
bool IsNil(const T& value) {
  if constexpr (requires { value == nullptr; }) {
    return value == nullptr;
  } else if constexpr (requires { value.has_value(); }) {
    return !value.has_value();
  } else {
    return false;
  }
}

}  // namespace monitoring::core
