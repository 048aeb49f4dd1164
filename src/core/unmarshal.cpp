/*
 * Decodes the properties of a raw JSON object into typed slots. Each UnmarshalPrimitive overload
 * hands a reader lambda to Decode. Decode finds the property through Property and leaves the slot
 * alone when the property is absent. It resets the slot to its default when the value is null.
 * Otherwise the reader fills the slot, or returns a reason that becomes a Decode error prefixed
 * with the property name. GenericValue turns numbers into doubles at every depth. The detail
 * functions find the source object or array for the header's UnmarshalModel templates and build
 * their error text.
 */
#include "core/unmarshal.hpp"

#include "text/go_format.hpp"

namespace monitoring::core {
namespace {

Error PropertyError(std::string_view name, const std::string& reason) {
  return Error(text::Format("error unmarshalling property '%s': %s", name, reason), ErrorKind::Decode);
}

std::string WrongType(const nlohmann::json& value, const char* target) {
  return std::string("cannot unmarshal ") + value.type_name() + " into a value of type " + target;
}

// The property's value; nullptr when absent. An empty name is an error.
Result<const nlohmann::json*> Property(const RawObject& raw, std::string_view name) {
  if (name.empty()) return Fail("the 'propertyName' parameter is required", ErrorKind::Decode);
  if (!raw.is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = raw.find(std::string(name));
  return it == raw.end() ? nullptr : &*it;
}

// There are three outcomes: an absent property leaves the slot unchanged; a null one makes it T{}
// (an empty optional, or a cleared vector or map); anything else goes to the reader. The reader
// returns an empty string on success. Each reader here checks the value before it writes, so a
// failing property leaves the slot as it was.
template <class T, class Read>
Status Decode(const RawObject& raw, std::string_view name, T& slot, Read read) {
  auto value = Property(raw, name);
  if (!value) return Fail(value.error());
  if (!*value) return {};
  if ((*value)->is_null()) {
    slot = T{};
    return {};
  }
  auto reason = read(**value, slot);
  if (!reason.empty()) return Fail(PropertyError(name, reason));
  return {};
}

}  // namespace

nlohmann::json GenericValue(const nlohmann::json& value) {
  // Every number becomes a double, integers too: 3 becomes 3.0, and an integer above 2^53 such as
  // 9007199254740993 comes out as 9007199254740992.
  if (value.is_number()) return value.get<double>();
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(GenericValue(item));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value.items()) out[key] = GenericValue(item);
    return out;
  }
  // Strings, booleans and null are returned unchanged.
  return value;
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<std::string>& slot) {
  return Decode(raw, name, slot, [](const nlohmann::json& v, std::optional<std::string>& out) -> std::string {
    if (!v.is_string()) return WrongType(v, "string");
    out = v.get<std::string>();
    return "";
  });
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<std::int64_t>& slot) {
  return Decode(raw, name, slot, [](const nlohmann::json& v, std::optional<std::int64_t>& out) -> std::string {
    // nlohmann stores non-negative integers as unsigned, so 9223372036854775808 passes
    // is_number_integer but would not fit int64. The second test sends it, and any float such as
    // 1.5, to the "cannot unmarshal number 1.5 into a value of type int64" reason.
    if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX)) {
      out = v.get<std::int64_t>();
      return "";
    }
    if (v.is_number()) return "cannot unmarshal number " + v.dump() + " into a value of type int64";
    return WrongType(v, "int64");
  });
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<bool>& slot) {
  return Decode(raw, name, slot, [](const nlohmann::json& v, std::optional<bool>& out) -> std::string {
    if (!v.is_boolean()) return WrongType(v, "bool");
    out = v.get<bool>();
    return "";
  });
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<DateTime>& slot) {
  return Decode(raw, name, slot, [](const nlohmann::json& v, std::optional<DateTime>& out) -> std::string {
    if (!v.is_string()) return WrongType(v, "date-time");
    auto parsed = ParseDateTime(v.get<std::string>());
    // ParseDateTime's message is used as the reason itself; Decode adds the property prefix.
    if (!parsed) return parsed.error().message;
    out = *parsed;
    return "";
  });
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::optional<nlohmann::json>& slot) {
  // Any JSON type is accepted, so this reader never fails. A JSON null never gets here, because
  // Decode turns it into an empty optional first.
  return Decode(raw, name, slot, [](const nlohmann::json& v, std::optional<nlohmann::json>& out) -> std::string {
    out = GenericValue(v);
    return "";
  });
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::vector<nlohmann::json>& slot) {
  return Decode(raw, name, slot, [](const nlohmann::json& v, std::vector<nlohmann::json>& out) -> std::string {
    // The list is cleared only after the type check, so a wrong type keeps the earlier contents.
    if (!v.is_array()) return WrongType(v, "[]interface {}");
    out.clear();
    out.reserve(v.size());
    for (const auto& item : v) out.push_back(GenericValue(item));
    return "";
  });
}

Status UnmarshalPrimitive(const RawObject& raw, std::string_view name, std::map<std::string, nlohmann::json>& slot) {
  return Decode(raw, name, slot,
                [](const nlohmann::json& v, std::map<std::string, nlohmann::json>& out) -> std::string {
                  if (!v.is_object()) return WrongType(v, "map[string]interface {}");
                  out.clear();
                  for (const auto& [key, item] : v.items()) out[key] = GenericValue(item);
                  return "";
                });
}

namespace detail {

namespace {
// A function-local static, so the pointer returned from RecordSource and ElementSource stays
// valid. It stands for a null record or element: the decoder still runs, but finds no properties.
const RawObject& EmptyObject() {
  static const RawObject empty = RawObject::object();
  return empty;
}
std::string NotAnObject(const nlohmann::json& value) {
  return std::string("cannot unmarshal ") + value.type_name() + " into a raw object";
}
}  // namespace

// A raw that is neither object nor null fails. With an empty name the raw itself is the source,
// and a null raw becomes the empty object. With a name, an absent or null property gives nullptr,
// and UnmarshalModel then leaves its slot empty. A non-object value fails: {"a":5} with name "a"
// gives "cannot unmarshal number into a raw object".
Result<const RawObject*> RecordSource(const RawObject& raw, std::string_view name) {
  if (!raw.is_object() && !raw.is_null()) {
    return Fail(std::string("expected 'rawInput' to be a raw object but was ") + raw.type_name(), ErrorKind::Decode);
  }
  if (name.empty()) return raw.is_null() ? &EmptyObject() : &raw;
  if (raw.is_null()) return static_cast<const RawObject*>(nullptr);
  auto it = raw.find(std::string(name));
  if (it == raw.end() || it->is_null()) return static_cast<const RawObject*>(nullptr);
  if (!it->is_object()) return Fail(NotAnObject(*it), ErrorKind::Decode);
  return &*it;
}

// There is no empty-name case here, so an empty name looks up a property literally named "".
Result<const nlohmann::json*> ListSource(const RawObject& raw, std::string_view name) {
  if (!raw.is_object() && !raw.is_null()) {
    return Fail(std::string("expected 'rawInput' to be a raw object but was ") + raw.type_name(), ErrorKind::Decode);
  }
  if (raw.is_null()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = raw.find(std::string(name));
  if (it == raw.end() || it->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  if (!it->is_array()) {
    return Fail(std::string("cannot unmarshal ") + it->type_name() + " into a list of raw objects", ErrorKind::Decode);
  }
  return &*it;
}

Result<const RawObject*> ElementSource(const nlohmann::json& element) {
  // A null element becomes an empty record rather than an error, so the element is still decoded.
  if (element.is_null()) return &EmptyObject();
  if (!element.is_object()) return Fail(NotAnObject(element), ErrorKind::Decode);
  return &element;
}

// With name "items" and type "x.Y" this reads "error unmarshalling property 'items' as x.Y:
// <reason>". An empty name drops the property part: "error unmarshalling x.Y: <reason>".
Error ModelError(std::string_view name, std::string_view typeName, const std::string& reason) {
  std::string property = name.empty() ? "" : text::Format(" property '%s' as", name);
  return Error(text::Format("error unmarshalling%s %s: %s", property, typeName, reason), ErrorKind::Decode);
}

}  // namespace detail
}  // namespace monitoring::core
