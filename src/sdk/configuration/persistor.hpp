#pragma once
// Persistence of one configuration document in one place. Records and key
// maps implement DataInterface; DiskPersistor stores them in a file.

#include <cstddef>
#include <functional>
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

// Makes the record one reading of the place is decoded into: a record with
// its defaults, made afresh for every reading.
using FreshRecord = std::function<DataInterface&()>;

// Given what the place holds now (decoded into the record FreshRecord last
// made, or nothing when it is missing), says what to store: a document, or
// nullptr to leave the place as it is.
using Rewrite = std::function<Result<const DataInterface*>(bool exists)>;

class Persistor {
 public:
  virtual ~Persistor() = default;
  virtual bool Exists() const = 0;
  virtual Result<LoadOutcome> Load(DataInterface& data) = 0;
  virtual Status Save(const DataInterface& data) = 0;
  // Reads the place again into fresh() and stores what rewrite returns, with
  // no other writer of this program in between. Returns whether something
  // was stored. This default suits places that only this object writes.
  virtual Result<bool> Update(const FreshRecord& fresh, const Rewrite& rewrite);
};

// A host file larger than this is not a configuration file; it is refused
// before anything is read.
inline constexpr std::size_t kMaxConfigFileBytes = 16u << 20;

// How often Update reads, changes and writes the file again when another
// writer replaced it meanwhile, before it gives up.
inline constexpr int kUpdateRounds = 5;

// What a reading of the file saw: enough to tell, at the save, whether the
// file is still the one the saved document was made from.
struct FileSnapshot {
  bool missing = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedSeconds = 0;
  long long modifiedNanoseconds = 0;
  std::string bytes;  // the content, compared byte for byte (a digest that cannot collide)
};

class DiskPersistor : public Persistor {
 public:
  explicit DiskPersistor(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  bool Exists() const override;
  // Creates the directory (0700) when missing, reads and decodes the file; a
  // missing file is created from data (under the lock of Update, unless
  // another writer created it meanwhile). A file that does not decode, is
  // not a regular file or is larger than kMaxConfigFileBytes is left
  // untouched and its error returned; errors never quote the file's content.
  Result<LoadOutcome> Load(DataInterface& data) override;
  // Replaces the file atomically with data.Marshal() (new files get 0600).
  Status Save(const DataInterface& data) override;
  // Holds an advisory lock on the file "<path>.lock" beside it (flock, waited
  // for a short while at most: a lock held by a stuck process must not hang
  // the command, so after the wait the update goes ahead unlocked), reads the
  // file again, and replaces it with what rewrite returns. A file that cannot
  // be read or decoded now is an error and is not written over.
  //
  // The host writes the file without that lock. So the file a save replaces
  // must still be the one that was read (same device and inode, size,
  // modification time and content; judged on the file the save displaced,
  // see WriteFileAtomicIf); if it is not, it is put back, and the read, the
  // change and the write are done again, kUpdateRounds times at most, after
  // which the update fails ("kept changing") without writing.
  Result<bool> Update(const FreshRecord& fresh, const Rewrite& rewrite) override;

 protected:
  // The one place that writes the file: replaces it with data.Marshal(),
  // when `expected` is given only while the file is still as it describes.
  // Answers whether it was replaced.
  virtual Result<bool> Replace(const DataInterface& data, const FileSnapshot* expected);

 private:
  std::string path_;
};

}  // namespace monitoring::sdk::configuration
