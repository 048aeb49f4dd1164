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
      : data_(std::move(defaults)), persistor_(std::move(persistor)), onError_(std::move(onError)) {}

  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Runs fn(const Data&) with shared access and returns its result.
  template <class Fn>
  auto read(Fn&& fn) {
    std::shared_lock lock(lock_);
    init();
    return std::forward<Fn>(fn)(std::as_const(data_));
  }

  // Runs fn(Data&) with exclusive access, then saves the whole record; the
  // key map becomes the document just written, so keys the record does not
  // know are dropped.
  template <class Fn>
  void write(Fn&& fn) {
    std::unique_lock lock(lock_);
    init();
    std::forward<Fn>(fn)(data_);
    data_.StampForTypedWrite();
    auto document = data_.Document();
    if (!document) return report(document.error());
    data_.raw = RawMap::FromDocument(*document);
    save(data_);
  }

  // Runs fn(Data&) with exclusive access; fn changes a field and the same key
  // in data.raw. Then saves the key map, keeping every key of the file.
  template <class Fn>
  void writeRaw(Fn&& fn) {
    std::unique_lock lock(lock_);
    init();
    std::forward<Fn>(fn)(data_);
    save(data_.raw);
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

  void save(const DataInterface& document) {
    if (loadFailure_) {
      return report(Error("not saving the configuration, because loading it failed: " + loadFailure_->message,
                          ErrorKind::Config));
    }
    if (auto s = persistor_->Save(document); !s) report(s.error());
  }

  void report(const Error& error) {
    if (onError_) onError_(error);
  }

  Data data_;
  std::shared_ptr<Persistor> persistor_;
  ErrorHandler onError_;
  std::once_flag initOnce_;
  std::shared_mutex lock_;
  std::optional<Error> loadFailure_;
};

}  // namespace monitoring::sdk::configuration
