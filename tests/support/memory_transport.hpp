#pragma once
// A transport that answers from a table of canned exchanges, in memory, so
// that everything above the HTTP layer (clients, paging, the commands) runs
// in process without a server. Each exchange names the method and the URL it
// answers and is used once (or for every request, when it says so), in table
// order among those that match; a request
// that no unused exchange matches fails as a network error naming it, so a
// test sees an unexpected call in the command's own failure output. Every
// request is recorded.
// An exchange can also fail the way the network does, with the error, kind
// and cause the real transport gives for it: the request ran out of time,
// the connection was reset before any answer (which reads may send again),
// or the answer was cut after its status line (which nobody may send again
// on a guess: the server may have acted on the request).

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "http/http.hpp"

namespace monitoring::test_support {

enum class Fault {
  None,
  TimedOut,  // no answer within the request time limit
  Reset,     // the connection was reset before any answer
  CutBody,   // the status line came, the body broke off halfway
};

struct Exchange {
  std::string method;  // "GET", "POST", "PATCH" ...; empty: any method
  // The URL the request must go to. Without a '?' the request's query
  // string is not compared; with one, the whole URL must match. Empty: any.
  std::string url;
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  bool everyTime = false;  // answers every matching request, not only the first
  Fault fault = Fault::None;  // how the exchange fails instead of answering
};

class MemoryTransport final : public http::Transport {
 public:
  explicit MemoryTransport(std::vector<Exchange> exchanges = {}) : exchanges_(std::move(exchanges)) {
    used_.assign(exchanges_.size(), false);
  }

  Result<http::Response> Send(const http::Context&, const http::Request& request) override {
    std::lock_guard lock(mu_);
    requests_.push_back(request);
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
      if (used_[i] || !matches(exchanges_[i], request)) continue;
      if (!exchanges_[i].everyTime) used_[i] = true;
      const Exchange& exchange = exchanges_[i];
      if (exchange.fault != Fault::None) return failure(exchange, request);
      http::Response response;
      response.statusCode = exchange.status;
      // No reason phrase, as many servers send none; header only, so that
      // any program can use it without the HTTP module's library.
      if (!exchange.contentType.empty()) response.headers["Content-Type"] = {exchange.contentType};
      response.body = exchange.body;
      return response;
    }
    // A network failure no retry policy asks again: the test fails at once.
    return Fail("no canned exchange for " + request.method + " " + request.url, ErrorKind::Network,
                http::FailureCause::Other);
  }

  std::vector<http::Request> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // The exchanges of the table no request has used, as "METHOD URL".
  std::vector<std::string> Unused() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> unused;
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
      if (!used_[i] && !exchanges_[i].everyTime) unused.push_back(exchanges_[i].method + " " + exchanges_[i].url);
    }
    return unused;
  }

 private:
  // The failures as the real transport reports them.
  static Result<http::Response> failure(const Exchange& exchange, const http::Request& request) {
    switch (exchange.fault) {
      case Fault::TimedOut: {
        // Under the default limit of a minute.
        const std::size_t start = request.url.find("://") == std::string::npos ? 0 : request.url.find("://") + 3;
        const std::string host = request.url.substr(start, request.url.find_first_of("/?", start) - start);
        return Fail("the request to " + host + " timed out after 60 seconds", ErrorKind::Timeout,
                    http::FailureCause::Other);
      }
      case Fault::Reset:
        return Fail("Recv failure: Connection reset by peer", ErrorKind::Network, http::FailureCause::NoAnswer);
      case Fault::CutBody:
      case Fault::None:
        break;
    }
    const std::size_t remaining = exchange.body.size() - exchange.body.size() / 2;
    return Fail("transfer closed with " + std::to_string(remaining) + " bytes remaining to read", ErrorKind::Network,
                http::FailureCause::Other);
  }

  static bool matches(const Exchange& exchange, const http::Request& request) {
    if (!exchange.method.empty() && exchange.method != request.method) return false;
    if (exchange.url.empty()) return true;
    if (exchange.url.find('?') != std::string::npos) return exchange.url == request.url;
    return request.url.substr(0, request.url.find('?')) == exchange.url;
  }

  mutable std::mutex mu_;
  std::vector<Exchange> exchanges_;
  std::vector<bool> used_;
  std::vector<http::Request> requests_;
};

}  // namespace monitoring::test_support
