#pragma once
// Test helpers of the platform client tests: a loopback HTTP server that
// records every request it receives and answers from a per-test responder,
// and a guard that sets an environment variable for one test.

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "support/scoped_env.hpp"

namespace monitoring::testing {

// One request as the server saw it. `target` is the raw request target
// (path and query string, not percent-decoded).
struct SeenRequest {
  std::string method;
  std::string target;
  std::string path;
  std::string body;
  httplib::Headers headers;

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string Query() const {
    auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
  }
  // The header names the client chose to send: what the HTTP layer adds on
  // its own (Host, Content-Length, Accept-Encoding) and the server's
  // bookkeeping entries are left out. Names are lower-cased.
  std::set<std::string> ClientHeaderNames() const {
    static const std::set<std::string> kTransport = {"host", "content-length", "accept-encoding", "remote_addr",
                                                     "remote_port", "local_addr", "local_port"};
    std::set<std::string> names;
    for (const auto& [name, value] : headers) {
      std::string lower;
      for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!kTransport.contains(lower)) names.insert(lower);
    }
    return names;
  }
};

struct Answer {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
};

// Answers every request on any path with the responder's answer (by default
// 200 and "{}"), recording the request first. Listens on 127.0.0.1 with a
// free port, over TLS when given a certificate and key; stops on destruction.
class RecordingServer {
 public:
  using Responder = std::function<Answer(const SeenRequest&, std::size_t index)>;

  RecordingServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") { Start(); }
  RecordingServer(X509* certificate, EVP_PKEY* key)
      : server_(std::make_unique<httplib::SSLServer>(certificate, key)), scheme_("https") {
    Start();
  }
  ~RecordingServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  void Respond(Responder responder) {
    std::lock_guard lock(mu_);
    responder_ = std::move(responder);
  }
  void RespondAlways(Answer answer) {
    Respond([answer](const SeenRequest&, std::size_t) { return answer; });
  }

  std::vector<SeenRequest> Requests() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path = "") const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Each connection is closed after its answer, so no idle connection in the
  // client's cache holds the server's stop for its keep-alive time.
  void Start() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Patch(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen{req.method, req.target, req.path, req.body, req.headers};
    Answer answer;
    {
      std::lock_guard lock(mu_);
      seen_.push_back(seen);
      if (responder_) answer = responder_(seen, seen_.size() - 1);
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
  }

  std::mutex mu_;
  Responder responder_;
  std::vector<SeenRequest> seen_;
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
};

using monitoring::test_support::ScopedEnv;

}  // namespace monitoring::testing
