#pragma once
// Record decoding. A service answer arrives as a raw object (a JSON object
// whose property values are not yet decoded, held as nlohmann::json); record
// decoders take it apart property by property with UnmarshalPrimitive (plain
// values) and UnmarshalModel (nested records and lists of records). Absent
// and null properties leave fields absent; undeclared properties are ignored.
//
// A record type names itself for error texts with
//   static constexpr const char* kQualifiedName = "globalsearchv2.ScanResult";
// and its decoder has the form
//   Status UnmarshalScanResult(const nlohmann::json& raw, std::shared_ptr<ScanResult>& slot);

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "core/date_time.hpp"

namespace monitoring::core {

using RawObject = nlohmann::json;

template <class T>
using Decoder = std::function<Status(const RawObject&, std::shared_ptr<T>&)>;

// Plain values. A wrong JSON type or an unreadable date-time is the error
// "error unmarshalling property '<name>': <reason>".
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<std::string>& slot);
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<std::int64_t>& slot);
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<bool>& slot);
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<DateTime>& slot);
// Generic JSON values: numbers become doubles, as the platform's JSON readers
// hand them out.
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<nlohmann::json>& slot);
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::vector<nlohmann::json>& slot);
Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::map<std::string, nlohmann::json>& slot);

// A generic JSON value as the platform's readers produce it (numbers as doubles).
nlohmann::json GenericValue(const nlohmann::json& value);

namespace detail {
// The source object of a record, pointing into raw (no copy): nullptr when
// there is none (absent or null property); an Error with the reason when the
// value is not an object.
Result<const RawObject*> RecordSource(const RawObject& raw, std::string_view name);
// The array under the property: nullptr when absent or null.
Result<const nlohmann::json*> ListSource(const RawObject& raw, std::string_view name);
// A list element as a raw object; null is the empty object.
Result<const RawObject*> ElementSource(const nlohmann::json& element);
Error ModelError(std::string_view name, std::string_view typeName, const std::string& reason);

template <class T>
std::string QualifiedName() {
  if constexpr (requires { T::kQualifiedName; }) {
    return T::kQualifiedName;
  } else {
    return typeid(T).name();
  }
}
}  // namespace detail

// A single record: with an empty name the raw input itself is the source.
// An absent or null property leaves the slot absent without error.
template <class T>
Status UnmarshalModel(const RawObject& raw, std::string_view name, std::shared_ptr<T>& slot,
                      const Decoder<T>& decoder) {
  auto source = detail::RecordSource(raw, name);
  slot.reset();
  if (!source) return Fail(detail::ModelError(name, detail::QualifiedName<T>(), source.error().message));
  if (!*source) return {};
  if (auto decoded = decoder(**source, slot); !decoded) {
    return Fail(detail::ModelError(name, detail::QualifiedName<T>(), decoded.error().message));
  }
  return {};
}

// A list of records under a property; absent or null leaves the list as it
// was. The first element that fails stops the list with an error naming the
// property and the element type; a null element is an empty record.
template <class T>
Status UnmarshalModel(const RawObject& raw, std::string_view name, std::vector<T>& slot,
                      const Decoder<T>& decoder) {
  auto source = detail::ListSource(raw, name);
  if (!source) return Fail(detail::ModelError(name, detail::QualifiedName<T>(), source.error().message));
  if (!*source) return {};
  slot.clear();
  slot.reserve((*source)->size());
  for (const auto& element : **source) {
    auto object = detail::ElementSource(element);
    if (!object) return Fail(detail::ModelError(name, detail::QualifiedName<T>(), object.error().message));
    std::shared_ptr<T> record;
    if (auto decoded = decoder(**object, record); !decoded) {
      return Fail(detail::ModelError(name, detail::QualifiedName<T>(), decoded.error().message));
    }
    slot.push_back(record ? std::move(*record) : T{});
  }
  return {};
}

// Maps of records (V = std::shared_ptr<T>) and of lists of records
// (V = std::vector<T>): the rules above per entry.
template <class V, class T>
  requires std::same_as<V, std::shared_ptr<T>> || std::same_as<V, std::vector<T>>
Status UnmarshalModel(const RawObject& raw, std::string_view name, std::map<std::string, V>& slot,
                      const Decoder<T>& decoder) {
  auto source = detail::RecordSource(raw, name);
  if (!source) return Fail(detail::ModelError(name, detail::QualifiedName<T>(), source.error().message));
  if (!*source) return {};
  slot.clear();
  for (const auto& [key, value] : (*source)->items()) {
    if (auto decoded = UnmarshalModel(**source, key, slot[key], decoder); !decoded) return decoded;
  }
  return {};
}

// Lets a decoder function be passed without naming the template argument:
// UnmarshalModel(raw, "items", result->Items, DecoderOf(&UnmarshalResultItem)).
template <class T>
Decoder<T> DecoderOf(Status (*decoder)(const RawObject&, std::shared_ptr<T>&)) {
  return decoder;
}

}  // namespace monitoring::core
