/*
 * Holds the installed exchange watcher in one lazily built static slot; a mutex guards every set
 * and read.
 */
#include "http/exchange_observer.hpp"

#include <mutex>

namespace monitoring::http {
namespace {

struct Slot {
  std::mutex mu;
  std::shared_ptr<ExchangeObserver> observer;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace

void SetExchangeObserver(std::shared_ptr<ExchangeObserver> observer) {
  std::lock_guard lock(slot().mu);
  slot().observer = std::move(observer);
}

std::shared_ptr<ExchangeObserver> CurrentExchangeObserver() {
  std::lock_guard lock(slot().mu);
  // Returns a copy, so the caller keeps its watcher alive even if it is replaced meanwhile.
  return slot().observer;
}

}  // namespace monitoring::http
