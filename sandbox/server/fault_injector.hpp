#pragma once
// Faults that tests ask for through the admin endpoint: the next matching
// requests answer a given status and body, wait first, lose their connection,
// get a truncated or non-JSON body, or meet a hostile server: a body dripped
// byte by byte, a compression bomb, a huge body, a redirect, search pages
// that never end, bytes that are not UTF-8.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
  kDrip,          // send `body` one byte every `interval_ms`
  kGzipBomb,      // Content-Encoding gzip: a few MB on the wire that inflate to `size` bytes
  kHugeBody,      // a plain body of `size` bytes
  kRedirect,      // answer `status` (default 307) with Location `location`
  kEndlessPages,  // a search page of `items` items, as many as its limit, with a fresh cursor
  kInvalidUtf8,   // `body` with every \xNN in it sent as that raw byte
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
  std::int64_t skip = 0;       // matching requests served normally before the fault applies
  std::int64_t interval_ms = 100;              // drip
  std::int64_t size = std::int64_t{3} << 30;   // gzip_bomb, huge_body: bytes after decompression
  std::string location;                        // redirect
  std::int64_t items = 1;                      // endless_pages
  // The request is served first (an update is made) and the action then
  // answers in its place: the platform did the work, the client cannot know.
  bool apply = false;
};

// Reads {"method","path","host","action","status","body","content_type","headers","delay_ms","count",
// "interval_ms","size","location","items","apply"}, "headers" being an object of header names to texts;
// a "body" that is not a string is sent as its compact JSON text.
Result<Fault> ParseFault(const nlohmann::json& spec);

// A fault that answers with the request's own secrets, as a careless
// service does: "{{request.bearer}}" in the body, the Location or a header
// value becomes the request's bearer token (without "Bearer "), and
// "{{request.body}}" the request's body, as they arrived.
void FillRequestEchoes(Fault& fault, std::string_view bearer, std::string_view body);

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
