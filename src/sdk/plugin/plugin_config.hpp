#pragma once
// What the plugin context offers as the plugin's own configuration store: a
// JSON object of settings with typed getters. The store over config.json
// (sdk_surface/plugin/plugin_config.hpp) is part of the SDK surface, which
// this plugin does not link; no command of it keeps settings of its own.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::sdk::plugin {

// A getter's value and, when the stored value did not convert, the error.
// On error the value is the getter's default.
template <class T>
struct Lookup {
  T value{};
  std::optional<Error> error;
  bool ok() const { return !error.has_value(); }
};

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;
  virtual Status Erase(const std::string& key) = 0;
  virtual bool Exists(const std::string& key) = 0;
  virtual std::optional<nlohmann::json> Get(const std::string& key) = 0;
  virtual Lookup<bool> GetBool(const std::string& key) = 0;
  virtual Lookup<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) = 0;
  virtual Lookup<double> GetFloat(const std::string& key) = 0;
  virtual Lookup<std::vector<double>> GetFloatSlice(const std::string& key) = 0;
  virtual Lookup<double> GetFloatWithDefault(const std::string& key, double defaultValue) = 0;
  virtual Lookup<int> GetInt(const std::string& key) = 0;
  virtual Lookup<std::vector<int>> GetIntSlice(const std::string& key) = 0;
  virtual Lookup<int> GetIntWithDefault(const std::string& key, int defaultValue) = 0;
  virtual Lookup<std::string> GetString(const std::string& key) = 0;
  virtual Lookup<nlohmann::json> GetStringMap(const std::string& key) = 0;  // an object
  virtual Lookup<std::map<std::string, std::string>> GetStringMapString(const std::string& key) = 0;
  virtual Lookup<std::vector<std::string>> GetStringSlice(const std::string& key) = 0;
  virtual Lookup<std::string> GetStringWithDefault(const std::string& key, std::string defaultValue) = 0;
  virtual nlohmann::json GetWithDefault(const std::string& key, nlohmann::json defaultValue) = 0;
  virtual Status Set(const std::string& key, nlohmann::json value) = 0;
};

}  // namespace monitoring::sdk::plugin
