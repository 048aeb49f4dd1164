#pragma once
// The pooled transport over libcurl. One connection cache is shared by every
// CurlTransport of the process; libcurl is initialised lazily on the first
// request, so runs that send nothing never pay for it.

#include <chrono>
#include <memory>

#include "http/http.hpp"

namespace monitoring::http {

struct TransportOptions {
  bool insecureSkipVerify = false;              // DisableSSLVerification
  std::chrono::seconds overallTimeout{60};      // whole request, see SetDefaultOverallTimeout
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds keepAlive{30};
  std::chrono::seconds tlsHandshakeTimeout{10};
  bool followRedirects = true;                  // at most 10, as a browser-like client does
};

// The overall limit that new transports take by default: the host's
// HTTPTimeout when positive, else 60 seconds. Set once at start-up.
void SetDefaultOverallTimeout(std::chrono::seconds limit);
std::chrono::seconds DefaultOverallTimeout();

class CurlTransport final : public Transport {
 public:
  CurlTransport();
  explicit CurlTransport(TransportOptions options);
  Result<Response> Send(const Context& context, const Request& request) override;
  const TransportOptions& Options() const { return options_; }

 private:
  TransportOptions options_;
};

// A plain transport with default options, shared by the process.
std::shared_ptr<Transport> DefaultTransport();

}  // namespace monitoring::http
