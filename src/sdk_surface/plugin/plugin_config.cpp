/*
 * Implements the lazily loaded JSON store behind PluginConfig. Every getter goes through Get,
 * which takes the shared lock and runs init once. Typed getters pass the stored value to scalar or
 * list, which convert it with the value_conversion functions and wrap a failure as an InvalidType
 * error. Set and Erase go through write, which takes the exclusive lock, applies the change in
 * memory and saves the whole document through DiskPersistor, using pd to encode and decode it.
 */
#include "sdk_surface/plugin/plugin_config.hpp"

#include "sdk/configuration/persistor.hpp"
#include "sdk/i18n/i18n.hpp"
#include "sdk_surface/plugin/value_conversion.hpp"
#include "text/go_format.hpp"
#include "text/json_parse.hpp"
#include "text/json_text.hpp"

namespace monitoring::sdk::plugin {
namespace {

// The store's document: one JSON object, written indented with sorted keys.
class pd final : public configuration::DataInterface {
 public:
  // Holds a reference to the store's data_, so Unmarshal fills the store directly and Marshal
  // reads it in place; a pd must not outlive the data it was built over.
  explicit pd(nlohmann::json& data) : data_(data) {}
  Result<std::string> Marshal() const override {
    try {
      return text::ToJSONText(data_, {.indent = true});
    } catch (const std::exception& e) {
      // A serialisation exception is turned into a Config error, so the caller gets a Result
      // rather than an exception.
      return Fail(e.what(), ErrorKind::Config);
    }
  }
  Status Unmarshal(std::string_view bytes) override {
    auto doc = text::ParseJSON(bytes);
    if (!doc) return Fail(std::move(doc.error()));
    // A top-level array or scalar is refused, so data_ stays a JSON object and keyed find and
    // erase keep working on it.
    if (!doc->is_object()) return Fail("plugin config: the file does not hold a JSON object", ErrorKind::Decode);
    // Keys are merged into data_ rather than replacing it. Since data_ starts as an empty object,
    // a first load yields exactly the file's keys.
    for (auto& [key, value] : doc->items()) data_[key] = std::move(value);
    return {};
  }

 private:
  nlohmann::json& data_;
};

// The message is built from the payload before the payload is moved into the Error. The structured
// error travels as the payload so that AsInvalidTypeError can recover it.
Error invalidType(const std::string& key, std::string expected, const nlohmann::json& value) {
  PluginConfigInvalidTypeError error{key, std::move(expected), value};
  std::string message = error.Error();
  return Error(std::move(message), ErrorKind::InvalidType, std::move(error));
}

// A scalar getter: default when missing, converted value, or default + error.
template <class T, class Convert>
Lookup<T> scalar(const std::optional<nlohmann::json>& stored, const std::string& key, T defaultValue,
                 const char* expected, Convert convert) {
  // A missing key is not an error. GetInt on an absent key gives {0, no error}; a stored value
  // that ToInt rejects gives {0, InvalidType}.
  if (!stored) return {std::move(defaultValue), std::nullopt};
  if (auto converted = convert(*stored)) return {std::move(*converted), std::nullopt};
  return {std::move(defaultValue), invalidType(key, expected, *stored)};
}

// A list getter: every element must convert.
template <class T, class Convert>
Lookup<std::vector<T>> list(const std::optional<nlohmann::json>& stored, const std::string& key,
                            const char* expected, Convert convert) {
  // A missing key gives an empty vector and no error.
  if (!stored) return {};
  if (stored->is_array()) {
    std::vector<T> out;
    out.reserve(stored->size());
    for (const auto& element : *stored) {
      auto converted = convert(element);
      // One element that fails to convert discards the whole list, and the error carries the full
      // stored array rather than the bad element.
      if (!converted) return {{}, invalidType(key, expected, *stored)};
      out.push_back(std::move(*converted));
    }
    return {std::move(out), std::nullopt};
  }
  return {{}, invalidType(key, expected, *stored)};
}

}  // namespace

std::string PluginConfigInvalidTypeError::Error() const {
  return text::Format("plugin config: invalid type of value for key '%s', expected type %s, but got %s", Key,
                      ExpectedType, TypeName(Value));
}

// The pointer form of any_cast yields null when the payload holds another type or nothing, so
// callers can test the result directly.
const PluginConfigInvalidTypeError* AsInvalidTypeError(const monitoring::Error& error) {
  return std::any_cast<PluginConfigInvalidTypeError>(&error.payload);
}

std::unique_ptr<pluginConfig> NewPluginConfig(std::string path) {
  return std::make_unique<pluginConfig>(std::move(path));
}

// A file that cannot be read or decoded is kept as it is: the store then
// serves an empty map and refuses to save over the file.
void pluginConfig::init() {
  // call_once makes the load happen exactly once. Get reaches this under a shared lock, so without
  // it two concurrent first readers could both load into data_.
  std::call_once(initOnce_, [this] {
    configuration::DiskPersistor persistor(path_);
    pd document(data_);
    auto loaded = persistor.Load(document);
    if (!loaded) {
      // The cause is kept for write to report. data_ is reset because a failed decode may have
      // left part of the file merged in.
      loadError_ = loaded.error();
      data_ = nlohmann::json::object();
    }
  });
}

std::optional<nlohmann::json> pluginConfig::Get(const std::string& key) {
  std::shared_lock lock(lock_);
  init();
  auto it = data_.find(key);
  // A key stored as JSON null reads as absent, so Exists gives false and the typed getters return
  // their defaults.
  if (it == data_.end() || it->is_null()) return std::nullopt;
  return *it;
}

bool pluginConfig::Exists(const std::string& key) { return Get(key).has_value(); }

nlohmann::json pluginConfig::GetWithDefault(const std::string& key, nlohmann::json defaultValue) {
  auto value = Get(key);
  return value ? std::move(*value) : std::move(defaultValue);
}

// Each plain getter delegates with its type's zero value as the default: "", false, 0 or 0.0.
Lookup<std::string> pluginConfig::GetString(const std::string& key) { return GetStringWithDefault(key, ""); }
Lookup<std::string> pluginConfig::GetStringWithDefault(const std::string& key, std::string defaultValue) {
  return scalar<std::string>(Get(key), key, std::move(defaultValue), "string", ToString);
}
Lookup<bool> pluginConfig::GetBool(const std::string& key) { return GetBoolWithDefault(key, false); }
Lookup<bool> pluginConfig::GetBoolWithDefault(const std::string& key, bool defaultValue) {
  return scalar<bool>(Get(key), key, defaultValue, "bool", ToBool);
}
Lookup<int> pluginConfig::GetInt(const std::string& key) { return GetIntWithDefault(key, 0); }
Lookup<int> pluginConfig::GetIntWithDefault(const std::string& key, int defaultValue) {
  return scalar<int>(Get(key), key, defaultValue, "int", ToInt);
}
Lookup<double> pluginConfig::GetFloat(const std::string& key) { return GetFloatWithDefault(key, 0); }
Lookup<double> pluginConfig::GetFloatWithDefault(const std::string& key, double defaultValue) {
  return scalar<double>(Get(key), key, defaultValue, "float", ToFloat);
}

Lookup<std::vector<std::string>> pluginConfig::GetStringSlice(const std::string& key) {
  return list<std::string>(Get(key), key, "[]string", ToString);
}
Lookup<std::vector<int>> pluginConfig::GetIntSlice(const std::string& key) {
  return list<int>(Get(key), key, "[]int", ToInt);
}
Lookup<std::vector<double>> pluginConfig::GetFloatSlice(const std::string& key) {
  return list<double>(Get(key), key, "[]float64", ToFloat);
}

// Returns the stored JSON without converting elements. A missing key gives an empty array; a
// non-array gives an empty array plus the error.
Lookup<nlohmann::json> pluginConfig::GetSlice(const std::string& key) {
  auto stored = Get(key);
  if (!stored) return {nlohmann::json::array(), std::nullopt};
  if (stored->is_array()) return {std::move(*stored), std::nullopt};
  return {nlohmann::json::array(), invalidType(key, "[]interface{}", *stored)};
}

Lookup<nlohmann::json> pluginConfig::GetStringMap(const std::string& key) {
  auto stored = Get(key);
  if (!stored) return {nlohmann::json::object(), std::nullopt};
  if (stored->is_object()) return {std::move(*stored), std::nullopt};
  return {nlohmann::json::object(), invalidType(key, "map[string]interface{}", *stored)};
}

// Every member must convert to a string; one member that does not discards the whole map.
Lookup<std::map<std::string, std::string>> pluginConfig::GetStringMapString(const std::string& key) {
  auto stored = Get(key);
  if (!stored) return {};
  if (!stored->is_object()) return {{}, invalidType(key, "map[string]string", *stored)};
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : stored->items()) {
    auto converted = ToString(value);
    if (!converted) return {{}, invalidType(key, "map[string]string", *stored)};
    out.emplace(name, std::move(*converted));
  }
  return {std::move(out), std::nullopt};
}

Status pluginConfig::Set(const std::string& key, nlohmann::json value) {
  // Setting a key to JSON null keeps it in the file, but Get then treats it as absent.
  return write([&](nlohmann::json& data) { data[key] = std::move(value); });
}

Status pluginConfig::Erase(const std::string& key) {
  return write([&](nlohmann::json& data) { data.erase(key); });
}

// The change is applied to data_ before loadError_ is checked. After a failed load, the in-memory
// map therefore takes the change and getters see it, while the file is left as it was.
Status pluginConfig::write(const std::function<void(nlohmann::json&)>& change) {
  std::unique_lock lock(lock_);
  init();
  change(data_);
  if (loadError_) return Fail(sdk::i18n::T("Unable to save plugin config: ") + loadError_->message, ErrorKind::Config);
  configuration::DiskPersistor persistor(path_);
  // The whole document is rewritten on each change. A failed save leaves data_ already changed, so
  // memory and file differ until a later write succeeds.
  if (auto saved = persistor.Save(pd(data_)); !saved) {
    return Fail(sdk::i18n::T("Unable to save plugin config: ") + saved.error().message, ErrorKind::Config);
  }
  return {};
}

}  // namespace monitoring::sdk::plugin
