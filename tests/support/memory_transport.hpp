#pragma once
// A transport that answers from a table of canned exchanges, in memory, so
// that everything above the HTTP layer (clients, paging, the commands) runs
// in process without a server. Each exchange names the method and the URL it
// answers and is used once (or for every request, when it says so), in table
// order among those that match; a request
// that no unused exchange matches fails as a network error naming it, so a
// test sees an unexpected call in the command's own failure output. Every
// request is recorded.

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "http/http.hpp"

namespace monitoring::test_support {

struct Exchange {
  std::string method;  // "GET", "POST", "PATCH" ...; empty: any method
  // The URL the request must go to. Without a '?' the request's query
  // string is not compared; with one, the whole URL must match. Empty: any.
  std::string url;
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  bool everyTime = false;  // answers every matching request, not only the first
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
