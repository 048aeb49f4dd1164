#pragma once
// build/corvan-sandbox as a child process on a free loopback port: reads the
// environment line it prints, talks to its admin endpoint, stops it with SIGTERM.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::e2e {

class SandboxProcess {
 public:
  SandboxProcess() = default;
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // Starts the sandbox with its CA file in `dir` and the extra flags.
  Status Start(const std::string& dir, const std::vector<std::string>& flags = {});
  // SIGTERM, then waits (bounded); answers the exit status, -1 when it had to be killed.
  int Stop();

  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  const std::string& Url() const { return url_; }
  const std::string& CaFile() const { return ca_file_; }
  // The plugin's environment as the sandbox printed it.
  const std::map<std::string, std::string>& Environment() const { return env_; }

  // Admin endpoint: recorded requests, clearing them, faults and tokens.
  nlohmann::json Requests() const;
  Status ClearRequests() const;
  Status AddFault(const nlohmann::json& fault) const;
  Status ClearFaults() const;
  nlohmann::json MintTokens(const nlohmann::json& lifetimes) const;

 private:
  Result<nlohmann::json> admin(const std::string& method, const std::string& path,
                               const nlohmann::json& body = nullptr) const;

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  std::string url_;
  std::string ca_file_;
  std::string admin_token_;
  std::map<std::string, std::string> env_;
};

}  // namespace monitoring::e2e
