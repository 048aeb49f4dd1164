#pragma once
// The loopback servers of the tests: an HTTP(S) server on 127.0.0.1 run on
// its own thread (LoopbackServer, with the test's own handlers), the same
// server answering every request from a responder and recording it
// (RecordingServer), a throwaway self-signed certificate, and a socket that
// accepts connections but never answers.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.hpp"

namespace monitoring::testing {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// A self-signed certificate for "localhost" and 127.0.0.1, made fresh per test.
struct SelfSignedCertificate {
  std::unique_ptr<X509, X509Free> cert;
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  std::filesystem::path pemFile;  // the certificate as PEM, for SSL_CERT_FILE

  SelfSignedCertificate() {
    key.reset(EVP_RSA_gen(2048));
    cert.reset(X509_new());
    X509* x = cert.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::time(nullptr)));
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    AddExtension(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    AddExtension(NID_basic_constraints, "critical,CA:TRUE");
    X509_sign(x, key.get(), EVP_sha256());
    pemFile = std::filesystem::temp_directory_path() /
              ("loopback-cert-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".pem");
    FILE* f = std::fopen(pemFile.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write certificate file");
    PEM_write_X509(f, x);
    std::fclose(f);
  }
  ~SelfSignedCertificate() {
    std::error_code ignored;
    std::filesystem::remove(pemFile, ignored);
  }

 private:
  void AddExtension(int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
};

// Runs a cpp-httplib server on 127.0.0.1 with a free port; register handlers
// on Server() before Start(). Stops and joins on destruction.
class LoopbackServer {
 public:
  LoopbackServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {}
  explicit LoopbackServer(const SelfSignedCertificate& certificate)
      : LoopbackServer(certificate.cert.get(), certificate.key.get()) {}
  LoopbackServer(X509* certificate, EVP_PKEY* key)
      : server_(std::make_unique<httplib::SSLServer>(certificate, key)), scheme_("https") {}
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& Server() { return *server_; }

  // The server closes each connection after its answer: a connection left
  // idle in the client's cache would otherwise hold Stop() for the server's
  // keep-alive time.
  void Start() {
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path = "") const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
};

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

// A LoopbackServer, started at once, that answers every request on any path
// with the responder's answer (by default 200 and "{}"), recording the
// request first.
class RecordingServer : public LoopbackServer {
 public:
  using Responder = std::function<Answer(const SeenRequest&, std::size_t index)>;

  RecordingServer() { Listen(); }
  RecordingServer(X509* certificate, EVP_PKEY* key) : LoopbackServer(certificate, key) { Listen(); }
  // Stopped before the members the handler uses go away.
  ~RecordingServer() { Stop(); }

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

 private:
  void Listen() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    Server().Get(".*", handler);
    Server().Post(".*", handler);
    Server().Patch(".*", handler);
    Server().Put(".*", handler);
    Server().Delete(".*", handler);
    Start();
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
};

// A listening socket nobody accepts on: the kernel completes the TCP
// handshake, so a client connects and then waits for an answer forever.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("cannot open a silent loopback socket");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string Url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

using monitoring::test_support::ScopedEnv;

}  // namespace monitoring::testing
