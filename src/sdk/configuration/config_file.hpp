#pragma once
// A configuration file object: one record loaded lazily from its persistor at
// the first access, guarded by a reader-writer lock, and rewritten as a whole
// on every change. Load and save failures never reach the callers of read or
// write; they go to the error handler given at construction.
//
// A file that exists but cannot be loaded (unreadable, not JSON, a value of
// the wrong type) is never written over by this object: its changes stay in
// memory and every save attempt is reported to the handler instead, so the
// user's file survives for them to repair.
//
// The file belongs to the host as much as to this process: the host may log
// out, log in or change targets while a command runs. So a save never writes
// back the image loaded at the start: it reads the file again (under the
// persistor's writer lock), applies the same change to what is on disk now,
// and writes that. The record in memory keeps the view this run started with,
// plus its own changes.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "base/error.hpp"
#include "sdk/configuration/persistor.hpp"
#include "sdk/configuration/raw_map.hpp"

namespace monitoring::sdk::configuration {

using ErrorHandler = std::function<void(const Error&)>;

template <class Data>
class ConfigFile {
 public:
  ConfigFile(Data defaults, std::shared_ptr<Persistor> persistor, ErrorHandler onError)
      : data_(defaults), defaults_(std::move(defaults)), persistor_(std::move(persistor)), onError_(std::move(onError)) {}

  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Runs fn(const Data&) with shared access and returns its result.
  template <class Fn>
  auto read(Fn&& fn) {
    std::shared_lock lock(lock_);
    init();
    return std::forward<Fn>(fn)(std::as_const(data_));
  }

  // Runs fn(Data&) with exclusive access, then saves the whole record as
  // the file holds it now with fn applied; the key map becomes the document
  // written, so keys the record does not know are dropped.
  template <class Fn>
  void write(Fn&& fn) {
    std::unique_lock lock(lock_);
    init();
    fn(data_);
    data_.StampForTypedWrite();
    auto document = data_.Document();
    if (!document) return report(document.error());
    data_.raw = RawMap::FromDocument(*document);
    auto saved = update([&](Data& fresh) -> Result<const DataInterface*> {
      fn(fresh);
      fresh.StampForTypedWrite();
      return &fresh;
    });
    if (!saved) report(saved.error());
  }

  // Runs fn(Data&) with exclusive access; fn changes a field and the same key
  // in data.raw. Then saves the key map of the file as it is now with fn
  // applied, keeping every other key as the file holds it.
  template <class Fn>
  void writeRaw(Fn&& fn) {
    writeRawIf([](const Data&) { return true; }, std::forward<Fn>(fn));
  }

  // Like writeRaw, but only when proceed(const Data& onDisk) agrees, judging
  // the file as it is at the moment of the save; otherwise nothing changes,
  // neither on disk nor in memory. Returns whether fn was applied. A save
  // that fails is reported to the handler and counts as applied (the change
  // stays in memory, as for every setter).
  template <class Proceed, class Fn>
  bool writeRawIf(Proceed&& proceed, Fn&& fn) {
    auto applied = tryWriteRawIf(std::forward<Proceed>(proceed), fn);
    if (applied) return *applied;
    report(applied.error());
    std::unique_lock lock(lock_);
    fn(data_);
    return true;
  }

  // writeRawIf for a caller that decides itself what a failed save means:
  // the failure is returned, not reported, and nothing changes in memory.
  template <class Proceed, class Fn>
  Result<bool> tryWriteRawIf(Proceed&& proceed, Fn&& fn) {
    std::unique_lock lock(lock_);
    init();
    bool declined = false;
    auto saved = update([&](Data& fresh) -> Result<const DataInterface*> {
      if (!proceed(std::as_const(fresh))) {
        declined = true;
        return nullptr;
      }
      fn(fresh);
      return &fresh.raw;
    });
    if (!saved) return std::unexpected(saved.error());
    if (declined) return false;
    fn(data_);
    return true;
  }

  // Reads the file as it is now (under the writers' lock) and runs
  // fn(const Data& onDisk); nothing is written. A failure to read is
  // reported to the handler and fn does not run.
  template <class Fn>
  void readOnDisk(Fn&& fn) {
    std::unique_lock lock(lock_);
    init();
    auto read = update([&](Data& fresh) -> Result<const DataInterface*> {
      fn(std::as_const(fresh));
      return nullptr;
    });
    if (!read) report(read.error());
  }

  // Hands a failure to the handler given at construction.
  void report(const Error& error) {
    if (onError_) onError_(error);
  }

  // Runs fn(Data&) on the record in memory only: a value for this run that
  // must not reach the file.
  template <class Fn>
  void changeInMemory(Fn&& fn) {
    std::unique_lock lock(lock_);
    init();
    std::forward<Fn>(fn)(data_);
  }

 private:
  void init() {
    bool ranHere = false;
    std::optional<Error> failure;
    std::call_once(initOnce_, [&] {
      ranHere = true;
      auto outcome = persistor_->Load(data_);
      if (!outcome) {
        loadFailure_ = outcome.error();
        failure = outcome.error();
      } else if (*outcome == LoadOutcome::Created) {
        if (auto document = data_.Document()) data_.raw = RawMap::FromDocument(*document);
      }
    });
    if (ranHere && failure) report(*failure);
  }

  // Reads the file again into a fresh record and saves what change returns.
  // The change may run more than once, on a new reading each time, when
  // another writer replaces the file meanwhile.
  Status update(const std::function<Result<const DataInterface*>(Data&)>& change) {
    if (loadFailure_) {
      return Fail(Error("not saving the configuration, because loading it failed: " + loadFailure_->message,
                        ErrorKind::Config));
    }
    std::optional<Data> fresh;
    auto saved = persistor_->Update([&]() -> DataInterface& { return fresh.emplace(defaults_); },
                                    [&](bool exists) -> Result<const DataInterface*> {
                                      if (!exists) {
                                        // As at a first access: a missing file starts from the defaults.
                                        if (auto document = fresh->Document()) {
                                          fresh->raw = RawMap::FromDocument(*document);
                                        }
                                      }
                                      return change(*fresh);
                                    });
    if (!saved) return std::unexpected(saved.error());
    return {};
  }

  Data data_;
  const Data defaults_;  // what a re-read starts from
  std::shared_ptr<Persistor> persistor_;
  ErrorHandler onError_;
  std::once_flag initOnce_;
  std::shared_mutex lock_;
  std::optional<Error> loadFailure_;
};

}  // namespace monitoring::sdk::configuration
