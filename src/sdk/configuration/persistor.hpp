#pragma once
// Persistence of one configuration document in one place. Records and key
// maps implement DataInterface; DiskPersistor stores them in a file.

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::sdk::configuration {

inline constexpr unsigned dirPermissions = 0700;
inline constexpr unsigned filePermissions = 0600;

class DataInterface {
 public:
  virtual ~DataInterface() = default;
  virtual Result<std::string> Marshal() const = 0;
  virtual Status Unmarshal(std::string_view bytes) = 0;
};

// How a successful Load ended: the file was read, or it did not exist and was
// created from the data's current (default) content.
enum class LoadOutcome { Read, Created };

class Persistor {
 public:
  virtual ~Persistor() = default;
  virtual bool Exists() const = 0;
  virtual Result<LoadOutcome> Load(DataInterface& data) = 0;
  virtual Status Save(const DataInterface& data) = 0;
};

class DiskPersistor : public Persistor {
 public:
  explicit DiskPersistor(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  bool Exists() const override;
  // Creates the directory (0700) when missing, reads and decodes the file; a
  // missing file is created from data. A file that does not decode is left
  // untouched and its error returned.
  Result<LoadOutcome> Load(DataInterface& data) override;
  // Replaces the file atomically with data.Marshal() (new files get 0600).
  Status Save(const DataInterface& data) override;

 private:
  std::string path_;
};

}  // namespace monitoring::sdk::configuration
