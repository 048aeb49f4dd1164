#pragma once
// The pooled transport over libcurl. One connection cache is shared by every
// CurlTransport of the process; libcurl is initialised lazily on the first
// request, so runs that send nothing never pay for it.

#include <chrono>
#include <memory>

#include "http/http.hpp"

namespace monitoring::http {

// The overall limit that new transports take by default: the host's
// HTTPTimeout when positive, else 60 seconds. Set once at start-up; a
// non-positive value restores 60 seconds.
void SetDefaultOverallTimeout(std::chrono::seconds limit);
std::chrono::seconds DefaultOverallTimeout();

struct TransportOptions {
  bool insecureSkipVerify = false;              // DisableSSLVerification
  // Whole request; zero (the default) follows DefaultOverallTimeout() at the
  // moment of sending, so a transport made before start-up set it still obeys it.
  std::chrono::seconds overallTimeout{0};
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds keepAlive{30};
  std::chrono::seconds tlsHandshakeTimeout{10};  // added to connectTimeout: libcurl bounds both as one phase
  long maxIdleConnections = 100;
  std::chrono::seconds idleConnectionTimeout{90};
  bool followRedirects = true;                  // at most 10, as a browser-like client does
};

class CurlTransport final : public Transport {
 public:
  CurlTransport();
  explicit CurlTransport(TransportOptions options);
  Result<Response> Send(const Context& context, const Request& request) override;
  const TransportOptions& Options() const { return options_; }

 private:
  Result<Response> sendOnce(const Context& context, const Request& request);

  TransportOptions options_;
};

// The failure of a request that used up its time limit: "the request to
// <host> timed out after <n> seconds".
Error RequestTimedOut(const std::string& url, std::chrono::milliseconds limit);

// A plain transport with default options, shared by the process.
std::shared_ptr<Transport> DefaultTransport();

}  // namespace monitoring::http
