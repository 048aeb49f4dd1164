#pragma once
// The HTTP layer: small value types for a request and a response, a context
// carrying cancellation and a deadline, and an abstract transport with a single
// Send. CurlTransport (curl_transport.hpp) is the real one; tests may plug in
// their own.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace monitoring::http {

// Header name to its values, several values per name. Names are kept exactly
// as set; lookups through HeaderGet/HeaderValues are case-insensitive.
using HeaderMap = std::map<std::string, std::vector<std::string>>;

// "content-type" -> "Content-Type": each dash-separated word capitalised.
std::string CanonicalHeaderKey(std::string_view name);
// First value under the name, compared case-insensitively; empty if absent.
std::string HeaderGet(const HeaderMap& headers, std::string_view name);
std::vector<std::string> HeaderValues(const HeaderMap& headers, std::string_view name);
void HeaderSet(HeaderMap& headers, std::string_view name, std::string value);  // replaces, exact name
void HeaderAdd(HeaderMap& headers, std::string_view name, std::string value);  // appends, exact name

struct Request {
  std::string method = "GET";
  std::string url;
  HeaderMap headers;
  std::optional<std::string> body;  // absent: no body at all
  // A tighter limit than the transport's for this answer (zero: none).
  std::size_t maxResponseBytes = 0;
};

struct Response {
  int statusCode = 0;
  std::string reasonPhrase;  // as the server sent it, may be empty
  HeaderMap headers;         // names in canonical form
  std::string body;
};

// Standard reason phrase of a status code ("Not Found"); empty when unknown.
std::string StatusText(int code);

// Cancellation and deadline of one or more requests. Copies share the
// cancellation flag, so cancelling any copy cancels them all.
class Context {
 public:
  Context() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
  static Context Background() { return Context(); }
  Context WithDeadline(std::chrono::steady_clock::time_point deadline) const {
    Context c = *this;
    c.deadline_ = deadline;
    return c;
  }
  Context WithTimeout(std::chrono::steady_clock::duration d) const {
    return WithDeadline(std::chrono::steady_clock::now() + d);
  }
  void Cancel() const { cancelled_->store(true); }
  bool Cancelled() const { return cancelled_->load(); }
  const std::optional<std::chrono::steady_clock::time_point>& Deadline() const { return deadline_; }
  bool Expired() const { return deadline_ && std::chrono::steady_clock::now() >= *deadline_; }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// What a transport failure came from, carried as the Error's payload so that
// callers (the retry policy) can tell failures apart without parsing texts.
enum class FailureCause {
  Other,
  TooManyRedirects,     // the redirect limit was reached
  UnsupportedScheme,    // the URL's scheme is neither http nor https
  UntrustedAuthority,   // the peer's certificate chain does not end in a trusted root
  NoAnswer,             // the connection failed or broke before any answer arrived
  Redirected,           // the answer was a redirect, which is never followed
  ResponseTooLarge,     // the body passed the size limit and the transfer was stopped
  HeaderRefused,        // a header held a control character and nothing was sent
  PlainHTTPRefused,     // plain http:// to another computer; nothing was sent (plain_http.hpp)
};
// The cause carried by a transport Error; Other when it carries none.
FailureCause CauseOf(const Error& error);

// Failures are Errors of kind Network, Timeout (the overall limit or the
// context's deadline), Certificate (peer verification failed; the text is the
// transport's own) or Canceled, with a FailureCause as payload.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual Result<Response> Send(const Context& context, const Request& request) = 0;
};

}  // namespace monitoring::http
