#pragma once
// The sandbox platform: one HTTPS server on 127.0.0.1 that stands in for the
// IAM token service, global search, resource manager, resource controller and
// the regional alert API (routed by the Host header "<region>.localhost"),
// plus an admin endpoint for recorded requests, faults and test tokens.
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "env_line.hpp"
#include "platform_store.hpp"

namespace monitoring::sandbox {

struct SandboxOptions {
  int port = 0;                 // 0: the system picks a free port
  std::string ca_file;          // where the CA certificate is written (required)
  std::string admin_token;      // empty: a random one
  std::string client_secret;    // empty: any IAM client secret is accepted
  std::int64_t token_ttl = 3600;
  std::int64_t refresh_ttl = 30 * 24 * 3600;
  std::size_t page_size = 5;    // small, so that listings page
  // The host name of the URLs it hands out (it always listens on 127.0.0.1):
  // "localhost" for clients whose TLS does not match an IP address against
  // the certificate (Schannel, the Windows program's).
  std::string host = "127.0.0.1";
};

class SandboxServer {
 public:
  static Result<std::unique_ptr<SandboxServer>> Start(SandboxOptions options, PlatformStore store);
  ~SandboxServer();
  SandboxServer(const SandboxServer&) = delete;
  SandboxServer& operator=(const SandboxServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // https://HOST:PORT
  const std::string& AdminToken() const;
  const std::string& CaFile() const;
  // The variables a plugin run needs to reach this sandbox.
  EnvEntries Environment() const;
  void Stop();

  struct Impl;

 private:
  explicit SandboxServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace monitoring::sandbox
