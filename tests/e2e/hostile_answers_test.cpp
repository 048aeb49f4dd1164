// A hostile or broken platform against the built plugin: the sandbox's fault
// actions on every endpoint they apply to (a compression bomb, a huge body,
// redirects, endless pages, a slow drip, broken connections, bytes that are
// not UTF-8), and a token service whose answers must never reach the session.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

// The cap the memory cases run with, and what the rest of the process may
// take besides the body: the plugin itself, libcurl, TLS.
constexpr long kCapBytes = 16L * 1024 * 1024;
// With kCapBytes at 16384 KB, the peak-memory bound is 16384 + 98304 = 114688 KB.
constexpr long kMarginKb = 96L * 1024;

// A loopback listener that only counts the connections it is offered: the
// place a followed plain-HTTP redirect would go to.
class CountingListener {
 public:
  // Port 0 from the zeroed address lets the kernel choose a free port, which getsockname reads
  // back into addr.
  CountingListener() {
    // Non-blocking, so the accept loop in Accepted stops once the backlog is empty instead of
    // waiting.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "cannot open a loopback listener";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~CountingListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  int Accepted() {
    int count = 0;
    // Counts and closes each pending connection; accept returns -1 when none are left.
    for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0; ++count) ::close(client);
    return count;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class HostileAnswers : public CommandsTest {
 protected:
  // Hides E2ETest's SetUpTestSuite, so gtest starts this suite's sandbox through CommandsTest.
  static void SetUpTestSuite() { StartSuiteSandbox({}); }

  void SetUp() override {
    CommandsTest::SetUp();
    // Each test starts from a logged-in session in its fresh configuration directory.
    LogIn();
  }
  void TearDown() override {
    // Faults live in the shared sandbox; clearing them before the base teardown keeps one test's
    // fault out of the next test.
    ASSERT_TRUE(sandbox_->ClearFaults());
    CommandsTest::TearDown();
  }

  // Runs the plugin directly with color off and the response cap set to kCapBytes, and allows 60 s
  // before giving up.
  ProgramResult Run(const std::vector<std::string>& args) const {
    auto env = Environment();
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_MAX_RESPONSE_BYTES"] = std::to_string(kCapBytes);
    return RunProgram(PluginProgram(), args, env, "", std::chrono::seconds(60));
  }

  std::size_t RequestsTo(const std::string& host) const {
    std::size_t count = 0;
    // Each request recorded for that host adds 1, since the bool converts to 0 or 1.
    for (const auto& request : sandbox_->Requests()) count += request.value("host", "") == host;
    return count;
  }

  std::string Evil(const std::string& path) const {
    // Points at evil.localhost on the sandbox's own port, so the sandbox itself would record a
    // request if a redirect were followed.
    return "https://evil.localhost:" + std::to_string(sandbox_->Port()) + path;
  }
};

constexpr const char* kSearch = "/v3/resources/search";
constexpr const char* kGroups = "/v2/resource_groups";
constexpr const char* kUpdate = "/v2/resource_instances/";
constexpr const char* kAlerts = "/api/alerts";

TEST_F(HostileAnswers, EveryFaultFailsTheCommandWithAClearText) {
  // With a 2 s HTTP timeout, the drip case, which sends a piece every 500 ms, has to end in the
  // "timed out after 2 seconds" message.
  SetHostValue("HTTPTimeout", 2);
  const std::vector<std::string> search = {"service-instances", "-g", "all"};
  const std::vector<std::string> groups = {"service-instances"};
  const std::vector<std::string> update = {"platform-metrics-receiver", "--name", "dev-monitor", "--region",
                                           "us-south", "--force"};
  const std::vector<std::string> alerts = {"alert", "list", "--name", "prod-monitor", "--region", "us-south"};
  const std::string wentWrong = "Something went wrong. ";
  // 16777216 is kCapBytes, 16 × 1024 × 1024, as the cap appears in the message.
  const std::string tooLarge = "is larger than the limit of 16777216 bytes (MONITORING_MAX_RESPONSE_BYTES); "
                               "the transfer was stopped";
  struct Case {
    const char* name;
    nlohmann::json fault;
    std::vector<std::string> args;
    std::string method;
    std::string route;
    std::string error;  // the line after "FAILED"
    // How many requests to method and route the sandbox must have recorded; the endless-pages case
    // expects 1001, the first page plus 1000 follow-ups.
    std::size_t requests;
    // Whether the case also checks the peak memory against the cap plus margin.
    bool boundedMemory;
  } cases[] = {
      {"compression bomb on search", {{"action", "gzip_bomb"}}, search, "POST", kSearch,
       wentWrong + "the answer of " + SandboxHost() + " " + tooLarge, 1, true},
      {"compression bomb on the alert API", {{"action", "gzip_bomb"}, {"host", "us-south.localhost"}}, alerts, "GET",
       kAlerts, "the answer of us-south.localhost " + tooLarge, 1, true},
      {"huge body from the resource manager", {{"action", "huge_body"}, {"size", 1L << 30}}, groups, "GET", kGroups,
       wentWrong + "the answer of " + SandboxHost() + " " + tooLarge, 1, true},
      // The outcome of the update is unknown: the instances are read again.
      {"huge body on instance update", {{"action", "huge_body"}, {"size", 1L << 30}}, update, "PATCH", kUpdate,
       "the answer of " + SandboxHost() + " " + tooLarge +
           "\nprod-monitor now receives the platform metrics.\nThe platform may still apply the update later.",
       1, true},
      {"redirect of search to another host", {{"action", "redirect"}, {"location", Evil(kSearch)}}, search, "POST",
       kSearch,
       wentWrong + "the server " + SandboxHost() + " answered 307 Temporary Redirect with a redirect to \"" + Evil(kSearch) +
           "\"; redirects are not followed",
       1, false},
      {"redirect of an update to plain http",
       {{"action", "redirect"}, {"status", 308}, {"location", "http://127.0.0.1:9/v2/resource_instances/x"}}, update,
       "PATCH", kUpdate,
       "the server " + SandboxHost() + " answered 308 Permanent Redirect with a redirect to "
       "\"http://127.0.0.1:9/v2/resource_instances/x\"; redirects are not followed",
       1, false},
      {"redirect of the alert API",
       {{"action", "redirect"}, {"status", 302}, {"host", "us-south.localhost"}, {"location", Evil(kAlerts)}}, alerts,
       "GET", kAlerts,
       "the server us-south.localhost answered 302 Found with a redirect to \"" + Evil(kAlerts) +
           "\"; redirects are not followed",
       1, false},
      {"endless pages", {{"action", "endless_pages"}, {"count", -1}}, search, "POST", kSearch,
       wentWrong + "the listing stopped after 1000 follow-up pages: the search service still announced more results",
       1001, false},
      {"slow drip from the alert API",
       {{"action", "drip"}, {"host", "us-south.localhost"}, {"interval_ms", 500}, {"body", R"({"alerts":[]})"}},
       alerts, "GET", kAlerts, "the request to us-south.localhost timed out after 2 seconds", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared for each case so that the counts below cover only this run.
    ASSERT_TRUE(sandbox_->ClearRequests());
    nlohmann::json fault = c.fault;
    // A case without a path of its own gets its route; only the update route gets a trailing "*",
    // because its requests add an instance ID after the prefix.
    if (!fault.contains("path")) fault["path"] = c.route + (c.route == kUpdate ? "*" : "");
    AddFault(fault);
    auto run = Run(c.args);
    // Cleared right after the run, before any check, so the next case meets only its own fault.
    ASSERT_TRUE(sandbox_->ClearFaults());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The whole standard error must match: "FAILED", the case's text, then an empty line.
    EXPECT_EQ(run.err, "FAILED\n" + c.error + "\n\n");
    EXPECT_EQ(Recorded(c.method, c.route).size(), c.requests);
    // No fault may lead the plugin to a redirect's target host.
    EXPECT_EQ(RequestsTo("evil.localhost"), 0u);
    // Under wine the peak counts wine's own memory too (the growth is
    // checked by SeamsOutcomesAndBounds.PeakMemoryStaysWithinTheLimit).
    if (c.boundedMemory && !PluginIsWindows()) {
      // For the 1 GiB huge body, 64 times the cap, the peak must stay below 114688 KB.
      EXPECT_LT(run.max_rss_kb, kCapBytes / 1024 + kMarginKb);
    }
  }
}

TEST_F(HostileAnswers, BrokenConnectionsAndBadBytesFailWithoutRawText) {
  const std::vector<std::string> search = {"service-instances", "-g", "all"};
  const std::vector<std::string> alerts = {"alert", "list", "--name", "prod-monitor", "--region", "us-south"};
  struct Case {
    const char* name;
    nlohmann::json fault;
    std::vector<std::string> args;
    std::string method;
    std::string route;
  } cases[] = {
      {"connection lost before the body", {{"action", "close"}, {"path", kSearch}}, search, "POST", kSearch},
      {"connection lost in the middle of the body",
       {{"action", "truncate"}, {"path", kAlerts}, {"host", "us-south.localhost"}}, alerts, "GET", kAlerts},
      {"invalid UTF-8 in a search answer",
       {{"action", "invalid_utf8"}, {"path", kSearch}, {"body", R"({"items":[{"name":"bad\xff\xfe\x1b[2J"}],"limit":5})"}},
       search, "POST", kSearch},
      {"invalid UTF-8 and escapes in an error body",
       {{"action", "invalid_utf8"}, {"path", kSearch}, {"status", 500},
        {"body", R"({"errors":[{"message":"down\xff\x1b]0;pwned\x07\nOK"}]})"}},
       search, "POST", kSearch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearRequests());
    // These faults name their own path, so no default is filled in.
    AddFault(c.fault);
    auto run = Run(c.args);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(run.err.starts_with("FAILED\n")) << run.err;
    // Escape and 0xFF bytes must not reach standard error as they are.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\xff'), std::string::npos) << run.err;
    // FAILED, one message line, the empty line: nothing forged a line of its own.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    // Each case is expected to make exactly one request to its route.
    EXPECT_EQ(Recorded(c.method, c.route).size(), 1u);
  }
}

// The token service: whatever its answer, the session stays byte-identical
// and nothing goes where a redirect points.
TEST_F(HostileAnswers, TokenServiceAnswersNeverReachTheSession) {
  // Plain-HTTP redirects in the cases below point at this listener's port, and it must see no
  // connection by the end.
  CountingListener plainTarget;
  // The valid token, which expires in 7200 s, is reused in the cases that inject into a token or
  // empty the refresh token.
  auto minted = sandbox_->MintTokens({{"expires_in", 7200}, {"refresh_expires_in", 3600}});
  const std::string validToken = minted["access_token"].get<std::string>();
  const std::string redirected = "; redirects are not followed\n\n";
  const std::string unusable = "the token service's answer is not usable: ";
  struct Case {
    const char* name;
    nlohmann::json fault;
    std::string cause;  // what the failure text holds after the renewal's own words
  } cases[] = {
      {"redirect to another host", {{"action", "redirect"}, {"location", Evil("/identity/token")}}, redirected},
      {"redirect to plain http",
       {{"action", "redirect"},
        {"location", "http://127.0.0.1:" + std::to_string(plainTarget.Port()) + "/identity/token"}},
       redirected},
      {"access token that is no JWT",
       {{"status", 200}, {"body", {{"access_token", "x"}, {"refresh_token", "r"}}}},
       unusable + "its access_token is not a JSON web token of three parts"},
      {"header injection in the token",
       {{"status", 200}, {"body", {{"access_token", validToken + "\r\nX-Injected: 1"}, {"token_type", "Bearer"}}}},
       unusable + "its access_token holds a character outside the token alphabet"},
      {"empty refresh token",
       {{"status", 200}, {"body", {{"access_token", validToken}, {"refresh_token", ""}}}},
       unusable + "its refresh_token is empty"},
      // A token answer is a few kilobytes: it has a fixed limit of its own.
      {"compression bomb", {{"action", "gzip_bomb"}}, "is larger than the limit of 1048576 bytes; the transfer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new token that expires in 60 s for each case, so that every run tries to renew it first.
    auto expiring = sandbox_->MintTokens({{"expires_in", 60}, {"refresh_expires_in", 3600}});
    SetHostValue("IAMToken", "Bearer " + expiring["access_token"].get<std::string>());
    SetHostValue("IAMRefreshToken", expiring["refresh_token"]);
    // A snapshot of the session, so that it can be compared byte for byte after the failed
    // renewal.
    const std::string before = ReadConfigFile();
    ASSERT_TRUE(sandbox_->ClearRequests());
    nlohmann::json fault = c.fault;
    // Each fault is aimed at the token endpoint, whatever path the case may hold.
    fault["path"] = "/identity/token";
    AddFault(fault);
    auto run = Run({"service-instances", "-g", "all"});
    // Not a refusal of the refresh token, so not a reason to log in again:
    // the renewal failed, exit 1, and the cause says why.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(run.err.starts_with("FAILED\nThe access token could not be renewed: ")) << run.err;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    EXPECT_EQ(ReadConfigFile(), before);
    // Exactly one renewal attempt is expected, with no retry.
    EXPECT_EQ(Recorded("POST", "/identity/token").size(), 1u);
    // The command stops at the failed renewal and never searches.
    EXPECT_EQ(Recorded("POST", kSearch).size(), 0u);
    EXPECT_EQ(RequestsTo("evil.localhost"), 0u);
    if (!PluginIsWindows()) {  // wine's own memory, as above
      EXPECT_LT(run.max_rss_kb, kCapBytes / 1024 + kMarginKb);
    }
  }
  // Zero means no case followed the redirect to plain HTTP.
  EXPECT_EQ(plainTarget.Accepted(), 0);
}

}  // namespace
}  // namespace monitoring::e2e
