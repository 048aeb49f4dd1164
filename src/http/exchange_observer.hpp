#pragma once
// A process-wide watcher of HTTP exchanges: the HTTP trace sees every request
// the transport sends (token service, platform services, alert API, every
// retry) through it, with the time each answer took. Nothing watches unless
// one is installed.

#include <chrono>
#include <memory>

#include "base/error.hpp"
#include "http/http.hpp"

namespace monitoring::http {

// Implementations must not throw: they run inside the transport.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // Before the request goes out.
  virtual void Sending(const Request& request) noexcept = 0;
  // After an answer arrived (any status).
  virtual void Answered(const Request& request, const Response& response,
                        std::chrono::milliseconds elapsed) noexcept = 0;
  // After the transport failed without an answer.
  virtual void Failed(const Request& request, const Error& failure, std::chrono::milliseconds elapsed) noexcept = 0;
};

// Installs the watcher (null removes it).
void SetExchangeObserver(std::shared_ptr<ExchangeObserver> observer);
std::shared_ptr<ExchangeObserver> CurrentExchangeObserver();

// Sends through `send` and tells the current watcher, if any, about it.
template <class Send>
Result<Response> Observed(const Request& request, Send&& send) {
  auto observer = CurrentExchangeObserver();
  if (!observer) return send();
  observer->Sending(request);
  const auto started = std::chrono::steady_clock::now();
  Result<Response> outcome = send();
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (outcome) {
    observer->Answered(request, *outcome, elapsed);
  } else {
    observer->Failed(request, outcome.error(), elapsed);
  }
  return outcome;
}

}  // namespace monitoring::http
