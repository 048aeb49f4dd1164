#pragma once
// The pooled transport over libcurl. One connection cache is shared by every
// CurlTransport of the process; libcurl is initialised lazily on the first
// request, so runs that send nothing never pay for it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "http/http.hpp"

namespace monitoring::http {

// The overall limit of a transport whose options name none.
inline constexpr std::chrono::seconds kDefaultOverallTimeout{60};

// The largest response body kept, counted after decompression: 256 MiB
// unless MONITORING_MAX_RESPONSE_BYTES says otherwise. A longer body stops
// the transfer and fails the request, so no answer (a compression bomb, an
// endless stream) can take the process's memory.
inline constexpr std::size_t kMaxResponseBytes = std::size_t{256} * 1024 * 1024;
// Spare bytes a received body keeps after its text, allocated but not part
// of it: readers that look a little past the end of a text (the fast JSON
// reader) need them, and would otherwise copy the body to get them.
inline constexpr std::size_t kBodyPadding = 64;
// While a BodyRoom lives, the room of a large body that its reader is done
// with (GiveBack) is kept, and the next large body is received into it: a
// listing of many pages then takes its memory from the system once, instead
// of the system clearing fresh pages for every page (which cost more than
// reading them). The room is let go when the BodyRoom ends, so memory that
// only a listing needed does not stay with the rest of the command. One room
// is kept at a time; without a BodyRoom, a body given back is simply freed.
class BodyRoom {
 public:
  BodyRoom();
  ~BodyRoom();
  BodyRoom(const BodyRoom&) = delete;
  BodyRoom& operator=(const BodyRoom&) = delete;

  // The body's reader is done with it; its text is dropped.
  static void GiveBack(std::string&& body);
  // The kept room with at least `capacity` bytes, emptied, if there is one.
  static bool Take(std::size_t capacity, std::string& into, std::size_t& ready);

 private:
  BodyRoom* outer_;
  std::string kept_;
  std::size_t ready_ = 0;  // bytes of kept_ already backed by memory
};

// The limit a value of MONITORING_MAX_RESPONSE_BYTES asks for: a positive
// decimal number of bytes; anything else (unset, empty, zero, not a number)
// gives the built-in value.
std::size_t MaxResponseBytesSetting(const char* value);

// Redirects are never followed: a 3xx answer is a failure (cause Redirected)
// naming the status and the Location. A header name or value holding a
// control character is refused before anything is sent (kind Validation,
// cause HeaderRefused), and so is a plain http:// URL of another computer
// (plain_http.hpp).
struct TransportOptions {
  bool insecureSkipVerify = false;              // DisableSSLVerification
  // Whole request; zero means kDefaultOverallTimeout.
  std::chrono::seconds overallTimeout{0};
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds keepAlive{30};
  std::chrono::seconds tlsHandshakeTimeout{10};  // added to connectTimeout: libcurl bounds both as one phase
  long maxIdleConnections = 100;
  std::chrono::seconds idleConnectionTimeout{90};
  // Largest body after decompression; zero means kMaxResponseBytes.
  std::size_t maxResponseBytes = 0;
  // Whether the limit is the user's setting, which the failure text then
  // names; a fixed limit of the caller's is not.
  bool limitIsSetting = true;
  // Extra trusted CA certificates (SSL_CERT_FILE, SSL_CERT_DIR, read with
  // the other settings at start-up). Each replaces only its own half of the
  // system store: the file replaces the bundle and keeps the hashed
  // directory, the directory replaces the directory and keeps the bundle.
  std::string caFile{};
  std::string caDir{};
};

class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(TransportOptions options = {});
  Result<Response> Send(const Context& context, const Request& request) override;
  const TransportOptions& Options() const { return options_; }

 private:
  TransportOptions options_;
};

// The failure of a request that used up its time limit: "the request to
// <host> timed out after <n> seconds".
Error RequestTimedOut(const std::string& url, std::chrono::milliseconds limit);

}  // namespace monitoring::http
