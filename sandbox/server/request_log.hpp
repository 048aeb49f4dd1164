#pragma once
// Every service request the sandbox received, in arrival order, for tests to
// assert on the wire. Credentials are kept only as fingerprints.
#include <cstdint>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace monitoring::sandbox {

class RequestLog {
 public:
  // Stores the entry with a sequence number and answers that number.
  std::int64_t Record(nlohmann::json entry);
  void SetStatus(std::int64_t seq, int status);
  nlohmann::json All() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::int64_t next_ = 1;
  std::vector<nlohmann::json> entries_;
};

}  // namespace monitoring::sandbox
