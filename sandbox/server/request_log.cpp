#include "request_log.hpp"

namespace monitoring::sandbox {

std::int64_t RequestLog::Record(nlohmann::json entry) {
  std::lock_guard lock(mutex_);
  std::int64_t seq = next_++;
  entry["seq"] = seq;
  entries_.push_back(std::move(entry));
  return seq;
}

void RequestLog::SetStatus(std::int64_t seq, int status) {
  std::lock_guard lock(mutex_);
  // Entries are appended in sequence order, so the newest ones sit at the back.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if ((*it)["seq"] == seq) {
      (*it)["status"] = status;
      return;
    }
  }
}

nlohmann::json RequestLog::All() const {
  std::lock_guard lock(mutex_);
  return nlohmann::json{{"requests", entries_}};
}

void RequestLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace monitoring::sandbox
