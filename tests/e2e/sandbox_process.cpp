#include "sandbox_process.hpp"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "e2e/plugin_runner.hpp"
#include "server/env_line.hpp"
#include "test_paths.hpp"

namespace monitoring::e2e {
namespace {

// Reads lines from `fd` until `count` arrived or the time is up.
Result<std::vector<std::string>> readLines(int fd, std::size_t count, std::chrono::seconds limit) {
  std::string buffer;
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Counts the newlines read so far; the loop ends once `count` whole lines are in the buffer.
  while (std::count(buffer.begin(), buffer.end(), '\n') < (long)count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Fail("the sandbox printed no environment in time");
    pollfd pfd{fd, POLLIN, 0};
    // A poll timeout or error goes back to the top, where the deadline is checked again.
    if (poll(&pfd, 1, (int)left.count()) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    // Zero means end of file: the child closed its output, for instance by exiting after a failed
    // exec.
    if (n <= 0) return Fail("the sandbox ended before printing its environment");
    buffer.append(chunk, (std::size_t)n);
  }
  std::vector<std::string> lines;
  // Splits on '\n'; text after the last newline is dropped, and extra lines from the same read are
  // kept.
  for (std::size_t start = 0, end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(buffer.substr(start, end - start));
  }
  return lines;
}

}  // namespace

SandboxProcess::~SandboxProcess() { Stop(); }

Status SandboxProcess::Start(const std::string& dir, const std::vector<std::string>& flags) {
  ca_file_ = dir + "/ca.pem";
  int out[2];
  if (pipe(out) != 0) return Fail("cannot create a pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<std::string> args = {E2E_SANDBOX_PROGRAM, "--ca-file", ca_file_, "--host", SandboxHost()};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv returns only on failure; _exit(127) keeps the child from running the parent's code or
    // destructors.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its write end so that the read sees end of file when the child exits.
  close(out[1]);
  stdout_fd_ = out[0];
  // If this fails, pid_ is still set, so Stop or the destructor still ends the child.
  auto lines = readLines(stdout_fd_, 2, std::chrono::seconds(30));
  if (!lines) return Fail(lines.error());
  auto plugin_env = sandbox::ParseEnvLine((*lines)[0]);
  auto admin_env = sandbox::ParseEnvLine((*lines)[1]);
  if (!plugin_env || !admin_env) return Fail("the sandbox printed an unreadable environment");
  for (const auto& [name, value] : *plugin_env) env_[name] = value;
  for (const auto& [name, value] : *admin_env) {
    if (name == "CORVAN_SANDBOX_URL") url_ = value;
    if (name == "CORVAN_SANDBOX_ADMIN_TOKEN") admin_token_ = value;
  }
  port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
  return {};
}

int SandboxProcess::Stop() {
  // Returns -1 when not started or already stopped, so a second call and the destructor do nothing
  // more.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  pid_t done = 0;
  // Up to 200 checks, 50 ms apart: about ten seconds before SIGKILL.
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (stdout_fd_ >= 0) close(stdout_fd_);
  stdout_fd_ = -1;
  // Returns an exit code only if the child was reaped in the polling loop and exited normally.
  return done != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Result<nlohmann::json> SandboxProcess::admin(const std::string& method, const std::string& path,
                                             const nlohmann::json& body) const {
  httplib::SSLClient client("127.0.0.1", port_);
  client.set_ca_cert_path(ca_file_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  httplib::Headers headers = {{"Authorization", "Bearer " + admin_token_}};
  std::string full = "/sandbox/admin/" + path;
  // Any method other than GET or DELETE is sent as a POST; the default body dumps as "null".
  httplib::Result res = method == "GET"      ? client.Get(full.c_str(), headers)
                        : method == "DELETE" ? client.Delete(full.c_str(), headers)
                                             : client.Post(full.c_str(), headers, body.dump(), "application/json");
  if (!res) return Fail("admin " + path + ": " + httplib::to_string(res.error()));
  if (res->status >= 300) return Fail("admin " + path + ": " + res->body);
  // Parses without exceptions; a body that is not JSON comes back as a discarded value, not as a
  // failure.
  return nlohmann::json::parse(res->body, nullptr, false);
}

nlohmann::json SandboxProcess::Requests() const {
  auto answer = admin("GET", "requests");
  // A failed call gives an empty array, so callers iterate over nothing.
  return answer ? (*answer)["requests"] : nlohmann::json::array();
}

Status SandboxProcess::ClearRequests() const {
  auto answer = admin("DELETE", "requests");
  if (!answer) return Fail(answer.error());
  return {};
}

Status SandboxProcess::AddFault(const nlohmann::json& fault) const {
  auto answer = admin("POST", "faults", fault);
  if (!answer) return Fail(answer.error());
  return {};
}

Status SandboxProcess::ClearFaults() const {
  auto answer = admin("DELETE", "faults");
  if (!answer) return Fail(answer.error());
  return {};
}

nlohmann::json SandboxProcess::MintTokens(const nlohmann::json& lifetimes) const {
  auto answer = admin("POST", "tokens", lifetimes);
  // A failed call gives a null JSON value.
  return answer ? *answer : nlohmann::json();
}

}  // namespace monitoring::e2e
