/*
 * Checks the sandbox that the E2ETest fixture started: its printed environment points at its host
 * and port, and each of its listening sockets, read from /proc/net/tcp and tcp6, has the one
 * expected address. A second instance must take another port, exit with status 0 on SIGTERM and
 * free its port. Bad flags must make the program fail, writing only to its error output.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/e2e_fixture.hpp"
#include "test_paths.hpp"

namespace monitoring::e2e {
namespace {

using SandboxProcessTest = E2ETest;

// Listening sockets of the local port from /proc/net/tcp and tcp6, as hex addresses.
std::vector<std::string> listeningAddresses(int port) {
  std::vector<std::string> found;
  char wanted[8];
  // Writes the port the way the tables do, four uppercase hex digits, e.g. 8443 gives "20FB".
  std::snprintf(wanted, sizeof wanted, "%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line of each table is a column header and is skipped.
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      auto colon = local.rfind(':');
      // Keeps the address part, before the colon, of rows in state 0A on the wanted port.
      if (state == "0A" && local.substr(colon + 1) == wanted) found.push_back(local.substr(0, colon));
    }
  }
  return found;
}

TEST_F(SandboxProcessTest, PrintsTheEnvironmentAPluginRunNeeds) {
  const auto& env = sandbox_->Environment();
  std::string base = "https://" + SandboxHost() + ":" + std::to_string(sandbox_->Port());
  EXPECT_EQ(env.at("MONITORING_GLOBAL_SEARCH_URL"), base);
  EXPECT_EQ(env.at("MONITORING_RESOURCE_CONTROLLER_URL"), base);
  EXPECT_EQ(env.at("MONITORING_RESOURCE_MANAGER_URL"), base + "/v2");
  // The alerts domain has no scheme and uses "localhost" rather than SandboxHost().
  EXPECT_EQ(env.at("MONITORING_ALERTS_DOMAIN"), "localhost:" + std::to_string(sandbox_->Port()));
  EXPECT_EQ(env.at("IAM_ENDPOINT"), base);
  std::ifstream ca(env.at("SSL_CERT_FILE"));
  std::string pem((std::istreambuf_iterator<char>(ca)), {});
  EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----"));
}

TEST_F(SandboxProcessTest, ListensOnlyOnLoopback) {
  auto addresses = listeningAddresses(sandbox_->Port());
  ASSERT_FALSE(addresses.empty());
  // A listener on any other address fails this check.
  for (const auto& address : addresses) EXPECT_EQ(address, "0100007F") << "listening on " << address;
}

TEST_F(SandboxProcessTest, StopsCleanlyOnSigtermAndRefusesBadFlags) {
  SandboxProcess second;
  auto dir = config_home_.string();
  ASSERT_TRUE(second.Start(dir, {"--generate", "50", "--page-size", "2"}));
  EXPECT_NE(second.Port(), sandbox_->Port());
  EXPECT_EQ(second.Stop(), 0);
  EXPECT_TRUE(listeningAddresses(second.Port()).empty());

  for (const std::vector<std::string>& flags : std::vector<std::vector<std::string>>{
           {"--page-size", "0"}, {"--port", "http"}, {"--data", "/no/such/file.json"}, {"--unknown", "1"}}) {
    SCOPED_TRACE(flags[0]);
    // Runs the program directly rather than through Start, so its exit status and both streams can
    // be checked.
    auto result = RunProgram(E2E_SANDBOX_PROGRAM, flags, {}, "", std::chrono::seconds(20));
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(result.err.empty());
  }
}

}  // namespace
}  // namespace monitoring::e2e
