#pragma once
// The HTTP trace: a layer of the transport stack that writes every exchange
// sent through it (token service, platform services, alert API, each retry)
// to the run's trace, with secrets masked:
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
// trace and so appear between the attempts, as the retrying layer sits above
// the tracing one. Bodies longer than 64 KiB are
// cut with a note of their size; compressed and binary bodies are described,
// not dumped. Everything that came from outside (reason phrases, headers,
// bodies, URLs, error texts) is made visible as every other server text is
// (text/visible.hpp), so that an answer cannot drive or reorder the
// terminal; and every exact secret the run holds (base/held_secrets.hpp) is
// masked wherever it appears, on top of the masks by key, header and shape.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "core/logger.hpp"
#include "http/http.hpp"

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

// Where a run's trace goes: timestamped entries written through the core's
// logger at debug level, each passed through the trace's final mask.
// Entries are written whole, one at a time, from any thread.
class HTTPTrace {
 public:
  // `out` is kept alive by the trace; every entry is flushed to it.
  HTTPTrace(std::shared_ptr<std::ostream> out, TraceHeading heading);

  // Before a request goes out.
  void Sending(const http::Request& request) noexcept;
  // After an answer arrived (any status).
  void Answered(const http::Response& response, std::chrono::milliseconds elapsed) noexcept;
  // After the transport failed without an answer.
  void Failed(const Error& failure, std::chrono::milliseconds elapsed) noexcept;
  // A note of the retrying client between two attempts.
  void Note(const std::string& text) noexcept;
  // Flushes and ends the trace: nothing is written to `out` after it.
  void Stop() noexcept;

 private:
  template <class... A>
  void write(std::string_view format, A&&... args) noexcept;

  std::mutex mu_;
  std::shared_ptr<std::ostream> out_;
  std::unique_ptr<SDKLogger> logger_;
  TraceHeading heading_;
};

// The layer: sends through `inner` and writes the exchange, with the time
// its answer took, to `trace`.
class TracingTransport final : public http::Transport {
 public:
  TracingTransport(std::shared_ptr<http::Transport> inner, std::shared_ptr<HTTPTrace> trace);
  Result<http::Response> Send(const http::Context& context, const http::Request& request) override;

 private:
  std::shared_ptr<http::Transport> inner_;
  std::shared_ptr<HTTPTrace> trace_;
};

}  // namespace monitoring::core
