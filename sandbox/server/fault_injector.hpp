#pragma once
// Faults that tests ask for through the admin endpoint: the next matching
// requests answer a given status and body, wait first, lose their connection,
// or get a truncated or non-JSON body.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::sandbox {

enum class FaultAction {
  kRespond,   // answer `status` with `body`
  kDelay,     // wait `delay_ms`, then serve the request normally
  kClose,     // send the status line and headers, then drop the connection
  kTruncate,  // announce the whole body, send half of it, drop the connection
  kNonJson,   // answer `status` with a body that is not JSON under a JSON content type
};

struct Fault {
  std::string method;  // empty: any
  std::string path;    // empty: any; a trailing "*" matches a prefix
  std::string host;    // empty: any; else the Host header without its port
  FaultAction action = FaultAction::kRespond;
  int status = 500;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // extra response headers (Retry-After ...)
  std::int64_t delay_ms = 0;
  std::int64_t remaining = 1;  // negative: every matching request
};

// Reads {"method","path","host","action","status","body","content_type","headers","delay_ms","count"},
// "headers" being an object of header names to texts;
// a "body" that is not a string is sent as its compact JSON text.
Result<Fault> ParseFault(const nlohmann::json& spec);

class FaultInjector {
 public:
  void Add(Fault fault);
  void Clear();
  // The first matching fault, counted as used.
  std::optional<Fault> Take(const std::string& method, const std::string& host, const std::string& path);

 private:
  std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace monitoring::sandbox
