#pragma once
// The HTTP trace: every exchange of the process (token service, platform
// services, alert API, each retry) written through the core's logger at
// debug level, with secrets masked:
//
//   2026/12/15 06:10:11 REQUEST:
//   POST https://api.example/v3/resources/search?limit=5
//   Authorization: Bearer [REDACTED]
//   Content-Type: application/json
//
//   {"query":"..."}
//
//   2026/12/15 06:10:11 RESPONSE:
//   200 OK
//   Content-Type: application/json
//
//   {"items":[...]}
//
//   Elapsed: 84ms
//
// The retrying client's notes ("... retrying in 500ms ...") go to the same
// logger and so appear between the attempts. Bodies longer than 64 KiB are
// cut with a note of their size; compressed and binary bodies are described,
// not dumped. Everything that came from outside (reason phrases, headers,
// bodies, URLs, error texts) is made visible as every other server text is
// (text/visible.hpp), so that an answer cannot drive or reorder the
// terminal; and every exact secret the run holds (base/held_secrets.hpp) is
// masked wherever it appears, on top of the masks by key, header and shape.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/logger.hpp"
#include "http/exchange_observer.hpp"

namespace monitoring::core {

// Translates a heading ("REQUEST:", "RESPONSE:", "Elapsed:") when it is written.
using TraceHeading = std::function<std::string(std::string_view)>;

inline constexpr std::size_t kTraceBodyLimit = 64 * 1024;

// "METHOD URL", the header lines and the body, masked.
std::string TraceRequestText(const http::Request& request);
// "CODE REASON", the header lines and the body, masked.
std::string TraceResponseText(const http::Response& response);
// A body as the trace shows it: masked by its content type, cut, described
// or made visible.
std::string TraceBodyText(const http::HeaderMap& headers, std::string_view body);

class HTTPTrace final : public http::ExchangeObserver {
 public:
  HTTPTrace(std::shared_ptr<SDKLogger> logger, TraceHeading heading);
  void Sending(const http::Request& request) noexcept override;
  void Answered(const http::Request& request, const http::Response& response,
                std::chrono::milliseconds elapsed) noexcept override;
  void Failed(const http::Request& request, const Error& failure, std::chrono::milliseconds elapsed) noexcept override;

 private:
  std::shared_ptr<SDKLogger> logger_;
  TraceHeading heading_;
};

// Switches the trace on: both core lines' process-wide loggers become one
// logger at debug level writing to `out` (kept alive by the trace), and every
// exchange is written through it.
void StartHTTPTrace(std::shared_ptr<std::ostream> out, TraceHeading heading);
// Switches it off and restores the default loggers.
void StopHTTPTrace();

}  // namespace monitoring::core
