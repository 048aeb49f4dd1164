/*
 * Runs the sandbox as an HTTPS server on the loopback address in a background thread, and exposes
 * the URL, admin token, CA file and environment variables that a client under test needs. Start
 * builds Impl in order: options, store, TLS material, the CA file, the server, the bound port,
 * then the token service, and finally the routes and the listen thread. Every request reaches
 * Dispatch with a RouteContext holding references into Impl, so Impl must outlive the listen
 * thread, which Stop joins.
 */
#include "sandbox_server.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "crypto_text.hpp"
#include "fault_injector.hpp"
#include "request_log.hpp"
#include "service_routes.hpp"
#include "tls_material.hpp"
#include "token_service.hpp"

namespace monitoring::sandbox {

// Owns all server state; the RouteContext captured by the handlers refers to these members.
struct SandboxServer::Impl {
  SandboxOptions options;
  PlatformStore store;
  TlsMaterial tls;
  std::unique_ptr<TokenService> tokens;
  FaultInjector faults;
  RequestLog log;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
};

namespace {

// Checking the stream after close catches a failed open, write or flush alike.
Result<void> writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) return Fail("cannot write " + path, ErrorKind::Io);
  return {};
}

std::vector<std::string> certificateNames(const PlatformStore& store) {
  // The certificate covers localhost, the loopback address and one localhost subdomain per region.
  std::vector<std::string> names = {"localhost", "127.0.0.1"};
  for (const auto& region : store.Regions()) names.push_back(region + ".localhost");
  return names;
}

void registerRoutes(SandboxServer::Impl& impl) {
  RouteContext context{impl.store, *impl.tokens, impl.faults, impl.log, impl.options.admin_token,
                       impl.options.page_size};
  // Each registered handler holds a copy of context, whose references point at Impl members; those
  // stay in place because Impl lives behind a unique_ptr.
  auto handler = [context](const httplib::Request& req, httplib::Response& res) { Dispatch(context, req, res); };
  auto& svr = *impl.server;
  // Catch-all patterns send every path for these methods to Dispatch, which does the routing.
  svr.Get(".*", handler);
  svr.Post(".*", handler);
  svr.Put(".*", handler);
  svr.Patch(".*", handler);
  svr.Delete(".*", handler);
  // Idle keep-alive connections would otherwise hold the stop for seconds.
  svr.set_keep_alive_timeout(1);
  // A paging client sends a thousand requests in a row; one connection serves them.
  svr.set_keep_alive_max_count(10000);
}

Result<int> bind(httplib::SSLServer& server, int port) {
  // Loopback only: the sandbox hands out tokens to anyone who asks.
  if (port == 0) {
    // Port 0 asks for any free port and answers the one bound, which Port() and BaseUrl() then
    // report.
    int bound = server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return Fail("cannot listen on 127.0.0.1", ErrorKind::Network);
    return bound;
  }
  if (!server.bind_to_port("127.0.0.1", port)) {
    return Fail("cannot listen on 127.0.0.1:" + std::to_string(port), ErrorKind::Network);
  }
  return port;
}

}  // namespace

SandboxServer::SandboxServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Stopping and joining first means no handler is still running when the Impl members are
// destroyed.
SandboxServer::~SandboxServer() { Stop(); }

Result<std::unique_ptr<SandboxServer>> SandboxServer::Start(SandboxOptions options, PlatformStore store) {
  if (options.ca_file.empty()) return Fail("the sandbox needs a file for its CA certificate");
  if (options.page_size == 0) return Fail("the page size must be at least 1");
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  // An empty admin token is replaced by a random one, readable through AdminToken().
  if (impl->options.admin_token.empty()) impl->options.admin_token = RandomHex(16);
  impl->store = std::move(store);
  auto tls = MakeTlsMaterial(certificateNames(impl->store));
  if (!tls) return Fail(tls.error());
  impl->tls = std::move(*tls);
  if (auto ok = writeFile(impl->options.ca_file, impl->tls.ca_pem); !ok) return Fail(ok.error());
  impl->server = std::make_unique<httplib::SSLServer>(impl->tls.server_cert.get(), impl->tls.server_key.get());
  // Headers and body leave in separate writes; with Nagle's algorithm the
  // second one waits for the client's delayed acknowledgement (about 40 ms),
  // which would hide the plugin's own cost in every wall-time measurement.
  impl->server->set_tcp_nodelay(true);
  if (!impl->server->is_valid()) return Fail("cannot set up TLS for the sandbox");
  auto port = bind(*impl->server, impl->options.port);
  if (!port) return Fail(port.error());
  impl->port = *port;
  // Built only after binding because its issuer URL includes the real port, and before
  // registerRoutes because RouteContext dereferences tokens.
  impl->tokens = std::make_unique<TokenService>(
      impl->store, TokenSettings{"https://" + impl->options.host + ":" + std::to_string(impl->port) + "/identity",
                                 impl->options.token_ttl, impl->options.refresh_ttl, impl->options.client_secret});
  registerRoutes(*impl);
  httplib::SSLServer* server = impl->server.get();
  // listen_after_bind runs only the accept loop, since the socket is already bound.
  impl->thread = std::thread([server] { server->listen_after_bind(); });
  // The socket already listens, so early requests queue; this only bounds the wait for the loop.
  for (int i = 0; i < 500 && !server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return std::unique_ptr<SandboxServer>(new SandboxServer(std::move(impl)));
}

int SandboxServer::Port() const { return impl_->port; }

std::string SandboxServer::BaseUrl() const {
  return "https://" + impl_->options.host + ":" + std::to_string(impl_->port);
}

const std::string& SandboxServer::AdminToken() const { return impl_->options.admin_token; }

const std::string& SandboxServer::CaFile() const { return impl_->options.ca_file; }

EnvEntries SandboxServer::Environment() const {
  std::string base = BaseUrl();
  EnvEntries env = {
      {"MONITORING_GLOBAL_SEARCH_URL", base},
      {"MONITORING_RESOURCE_CONTROLLER_URL", base},
      {"MONITORING_RESOURCE_MANAGER_URL", base + "/v2"},
      {"MONITORING_ALERTS_DOMAIN", "localhost:" + std::to_string(impl_->port)},
      {"SSL_CERT_FILE", impl_->options.ca_file},
      {"IAM_ENDPOINT", base},
  };
  // The client secret is exported only when one was configured.
  if (!impl_->options.client_secret.empty()) {
    env.emplace_back("MONITORING_IAM_CLIENT_SECRET", impl_->options.client_secret);
  }
  return env;
}

void SandboxServer::Stop() {
  // Returns early when no server was created. The joinable check lets a second call, such as the
  // destructor's after an explicit Stop, skip the join.
  if (!impl_ || !impl_->server) return;
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace monitoring::sandbox
