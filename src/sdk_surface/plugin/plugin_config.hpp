#pragma once
// The plugin's own configuration store over config.json inside the plugin's
// directory: loaded at the first use, rewritten whole on every change. Typed
// getters convert the stored values; a value that does not convert gives the
// getter's default together with a PluginConfigInvalidTypeError (kind
// InvalidType). No command of this plugin keeps settings of its own.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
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

struct PluginConfigInvalidTypeError {
  std::string Key;
  std::string ExpectedType;
  nlohmann::json Value;

  // "plugin config: invalid type of value for key '<key>', expected type <type>, but got <type>"
  std::string Error() const;
};

// The InvalidTypeError inside an error, or null.
const PluginConfigInvalidTypeError* AsInvalidTypeError(const Error& error);

// The store over one file. Nothing is read until the first operation; the
// load creates the directory (0700) and, when the file is missing, a file
// holding "{}". A file that cannot be read or decoded is never written over:
// getters then answer from an empty map and Set/Erase fail with the cause.
class pluginConfig final : public PluginConfig {
 public:
  explicit pluginConfig(std::string path) : path_(std::move(path)) {}

  Status Erase(const std::string& key) override;
  bool Exists(const std::string& key) override;
  std::optional<nlohmann::json> Get(const std::string& key) override;
  Lookup<bool> GetBool(const std::string& key) override;
  Lookup<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) override;
  Lookup<double> GetFloat(const std::string& key) override;
  Lookup<std::vector<double>> GetFloatSlice(const std::string& key) override;
  Lookup<double> GetFloatWithDefault(const std::string& key, double defaultValue) override;
  Lookup<int> GetInt(const std::string& key) override;
  Lookup<std::vector<int>> GetIntSlice(const std::string& key) override;
  Lookup<int> GetIntWithDefault(const std::string& key, int defaultValue) override;
  Lookup<std::string> GetString(const std::string& key) override;
  Lookup<nlohmann::json> GetStringMap(const std::string& key) override;
  Lookup<std::map<std::string, std::string>> GetStringMapString(const std::string& key) override;
  Lookup<std::vector<std::string>> GetStringSlice(const std::string& key) override;
  Lookup<std::string> GetStringWithDefault(const std::string& key, std::string defaultValue) override;
  nlohmann::json GetWithDefault(const std::string& key, nlohmann::json defaultValue) override;
  Status Set(const std::string& key, nlohmann::json value) override;

  // Not part of the interface: an array as stored.
  Lookup<nlohmann::json> GetSlice(const std::string& key);

  const std::string& Path() const { return path_; }

 private:
  void init();
  Status write(const std::function<void(nlohmann::json&)>& change);

  std::string path_;
  std::once_flag initOnce_;
  std::shared_mutex lock_;
  nlohmann::json data_ = nlohmann::json::object();
  std::optional<Error> loadError_;  // set when the file could not be read or decoded
};

std::unique_ptr<pluginConfig> NewPluginConfig(std::string path);

}  // namespace monitoring::sdk::plugin
