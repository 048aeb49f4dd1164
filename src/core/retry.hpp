#pragma once
// Automatic retries: a retrying client with a decision function and a wait
// function that honours the server's Retry-After answer, and the transport
// that puts it behind a BaseService. The plugin retries only reads, with the
// policy below; the service core's general policy and BaseService's
// EnableRetries are in the SDK surface (sdk_surface/core/retry_policy.hpp).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/user_agent.hpp"
#include "http/curl_transport.hpp"
#include "http/http.hpp"

namespace monitoring::core {

struct RetryDecision {
  bool retry = false;
  std::optional<Error> error;
};

// Retry-After as a number of seconds (a sign allowed), or as an HTTP date
// in one of the three forms servers use (RFC 1123, RFC 850, asctime).
std::optional<long long> RetryAfterSeconds(const std::string& value);
std::optional<std::chrono::system_clock::time_point> RetryAfterDate(const std::string& value);

// The decision for requests that only read, which may be sent again safely:
// a connection that failed before any answer, 429, 502, 503 and 504. An
// ended context stops, as in the core policy.
RetryDecision ReadRetryPolicy(const http::Context& context, const http::Response* response, const Error* failure);

// The wait before the next read attempt: the back-off, minimum * 2^attempt
// limited to maximum, of which the upper half is jitter (jitter in [0, 1]) so
// that clients that failed together do not come back together; or the
// server's Retry-After (seconds or an HTTP date) when that is longer, not
// limited to maximum.
std::chrono::milliseconds ReadBackoffPolicy(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum,
                                            int attempt, const http::Response* response,
                                            std::chrono::system_clock::time_point now, double jitter);

// Sleeps for the duration unless the context ends first; false when it ended.
using Sleeper = std::function<bool(std::chrono::milliseconds, const http::Context&)>;
bool SleepUnlessEnded(std::chrono::milliseconds wait, const http::Context& context);

// What a retrying client tells its watcher, for the person waiting: a
// request's first attempt goes out (Started), the next attempt comes after
// a wait (Waiting), or a request that was retried ended in a failure
// (GaveUp).
struct RetryEvent {
  enum class Kind { Started, Waiting, GaveUp };
  Kind kind = Kind::Started;
  int attempt = 1;   // Waiting: the attempt that comes next (2 for the first retry); GaveUp: the attempts made
  int attempts = 1;  // the attempts a request may take at most
  std::chrono::milliseconds wait{0};  // Waiting: how long until the next attempt
  // GaveUp: the status of the last answer, 0 when none came (the
  // connection failed or the time ran out).
  int status = 0;
  std::string statusLine = {};  // GaveUp: "503 Service Unavailable", empty when no answer came
};
using RetryWatch = std::function<void(const RetryEvent&)>;

struct RetryableClient {
  std::shared_ptr<http::Transport> transport;  // the plain client underneath
  int RetryMax = 4;                            // retries after the first attempt
  std::chrono::milliseconds RetryWaitMin{1000};
  std::chrono::milliseconds RetryWaitMax{30000};
  std::function<RetryDecision(const http::Context&, const http::Response*, const Error*)> CheckRetry;
  std::function<std::chrono::milliseconds(std::chrono::milliseconds, std::chrono::milliseconds, int,
                                          const http::Response*)>
      Backoff;
  std::function<void(const std::string&)> Logger;  // diagnostic messages
  Sleeper Sleep;
  // When positive, the attempts and the waits between them all end within
  // this one request time limit from the first attempt: a retry that could
  // not finish in time is not started.
  std::chrono::seconds RequestLimit{0};
  // Told of every request's retries (none: nobody is told).
  RetryWatch Watch;

  // Sends until the decision says stop or the attempts are used up; then the
  // last response or transport failure is handed back unchanged.
  Result<http::Response> Do(const http::Context& context, const http::Request& request) const;
};

// The retrying client of requests that only read: ReadRetryPolicy, at most 3
// retries, waits of about 0.5 s, 1 s, 2 s (at most 10 s) or the longer wait a
// Retry-After asks for, all within the request time limit: a wait that would
// pass it is not made, and the answer that asked for it is reported as it
// came. It takes no notes until its Logger is set.
// `requestLimit` is the time limit of the transport underneath.
RetryableClient NewReadRetryClient(std::shared_ptr<http::Transport> transport,
                                   std::chrono::seconds requestLimit = http::kDefaultOverallTimeout);
// The same retries around `inner`, whose time limit is `requestLimit`; the
// client's notes ("... retrying in 500ms ...") go to `notes` (the HTTP
// trace, where they stand between the attempts it shows).
std::shared_ptr<http::Transport> ReadRetryTransport(std::shared_ptr<http::Transport> inner,
                                                    std::chrono::seconds requestLimit, RetryWatch watch = nullptr,
                                                    std::function<void(const std::string&)> notes = nullptr);

// A transport that sends through a retrying client.
class RetryingTransport final : public http::Transport {
 public:
  explicit RetryingTransport(RetryableClient client) : client_(std::move(client)) {}
  Result<http::Response> Send(const http::Context& context, const http::Request& request) override {
    return client_.Do(context, request);
  }
  const RetryableClient& Client() const { return client_; }

 private:
  RetryableClient client_;
};

}  // namespace monitoring::core
