// Where text from outside meets the terminal or the trace file: a service's
// reason phrase and headers in the trace, a trace path that is a symbolic
// link, a FIFO or someone else's file, and every message that echoes an
// argument or an environment value. Each row is a reproduction: its setup,
// the command, the exit status and what the terminal shows as `cat -v`
// shows it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

namespace fs = std::filesystem;

// The bytes as `cat -v` shows them: controls as ^X, DEL as ^?, bytes above
// 0x7f as M- followed by the same for their low seven bits. Line feeds and
// tabs stay.
std::string CatV(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      out += "M-";
      c &= 0x7f;
    }
    if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f)) {
      out += static_cast<char>(c);
    } else if (c == 0x7f) {
      out += "^?";
    } else {
      out += '^';
      out += static_cast<char>(c + 0x40);
    }
  }
  return out;
}

// A plain HTTP service on loopback that answers every request with the same
// bytes, written as they are: a reason phrase, headers and a body no HTTP
// library would let a test server send.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawAnswerServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Requests() const { return requests_; }

 private:
  void serve() {
    // Bounded: the test's runs are done long before.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      readRequest(connection);
      ++requests_;
      (void)!::write(connection, answer_.data(), answer_.size());
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
    }
  }

  // The head and as much of the body as Content-Length announces, within a
  // bound.
  static void readRequest(int connection) {
    std::string request;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < (1 << 20)) {
      pollfd ready{connection, POLLIN, 0};
      if (::poll(&ready, 1, 2000) <= 0) return;
      const ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      const std::size_t head = request.find("\r\n\r\n");
      if (head == std::string::npos) continue;
      if (wanted == std::string::npos) {
        std::size_t length = 0;
        if (const auto at = request.find("Content-Length: "); at != std::string::npos && at < head) {
          length = std::stoul(request.substr(at + 16));
        }
        wanted = head + 4 + length;
      }
      if (request.size() >= wanted) return;
    }
  }

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

class SeamsTraceAndEcho : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }

  // The plugin with a neutral environment plus `extra`.
  ProgramResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra) const {
    auto env = Environment();
    for (const char* name : {"CORVANCLOUD_COLOR", "NIMBREL_COLOR", "NO_COLOR", "TERM", "LC_ALL", "LC_MESSAGES", "LANG",
                             "CORVANCLOUD_TRACE", "NIMBREL_TRACE"}) {
      env[name] = "";
    }
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    for (const auto& [name, value] : extra) env[name] = value;
    return RunProgram(PluginProgram(), args, env, "", std::chrono::seconds(30));
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

constexpr const char* kPwned = "\x1b]0;PWNED\x07";
constexpr const char* kSeenPwned = "\\x1b]0;PWNED\\x07";
constexpr const char* kQuietListing = "Name          Region     State    Service Name     Platform Metrics   \n";
constexpr const char* kUsageHead = "Incorrect usage. Check the command syntax and retry your request.\nNAME:\n";

TEST_F(SeamsTraceAndEcho, EchoedValuesAndTheTraceFileShowWhatTheyHoldWithoutObeyingIt) {
  const std::string home = config_home_.string();
  struct Row {
    const char* name;
    // Prepares the files and answers the environment of the run; may use `home`.
    std::function<std::map<std::string, std::string>()> setup;
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of standard output, as cat -v shows it
    std::string err;  // all of standard error, as cat -v shows it
    std::function<void()> after = {};
  };
  const auto none = [] { return std::map<std::string, std::string>{}; };
  const std::string badHome = home + "/h" + kPwned;
  const std::string traceRefused = "An error occurred when creating log file '" + home;
  const std::vector<Row> rows = {
      {"an unknown command", none, {kPwned}, 2,
       std::string("'") + kSeenPwned + "' is not a registered command. See 'corvancloud monitoring help'.\n", ""},
      {"help for an unknown topic", none, {"help", kPwned}, 2,
       std::string("'") + kSeenPwned + "' is not a registered command. See 'corvancloud monitoring help'.\n", ""},
      {"an invalid boolean value", none, {"service-instances", "--quiet=\x1b[2J"}, 2, kUsageHead,
       "invalid boolean value \"\\x1b[2J\" for -quiet: parse error\n"},
      {"an undefined flag name", none, {"service-instances", std::string("--") + kPwned}, 2, kUsageHead,
       std::string("flag provided but not defined: -") + kSeenPwned + "\n"},
      {"a trace path that cannot be created",
       [&] { return std::map<std::string, std::string>{{"CORVANCLOUD_TRACE", home + "/no" + kPwned + "/t.log"}}; },
       {"service-instances", "--quiet"}, 0, kQuietListing,
       traceRefused + "/no" + kSeenPwned + "/t.log':\nopen " + home + "/no" + kSeenPwned +
           "/t.log: No such file or directory\n\n"},
      {"a configuration directory named with an escape sequence",
       [&] {
         fs::create_directories(badHome);
         std::ofstream(badHome + "/config.json") << "{";
         return std::map<std::string, std::string>{{"CORVANCLOUD_CONFIG_HOME", badHome}};
       },
       {"service-instances"}, 2, "",
       "configuration error: " + home + "/h" + kSeenPwned +
           "/config.json: parse error at line 1, column 2: syntax error while parsing object key - unexpected end "
           "of input; expected string literal\n"},
      {"a base URL setting with an escape sequence",
       [] { return std::map<std::string, std::string>{{"MONITORING_GLOBAL_SEARCH_URL", std::string("https://127.0.0.1") + kPwned}}; },
       {"service-instances"}, 1, "Listing service instances for us-south region and for Default resource group(s)...\n",
       std::string("FAILED\nSomething went wrong. error parsing service URL: parse \"https://127.0.0.1") + kSeenPwned +
           "/v3/resources/search\": net/url: invalid control character in URL\n\n"},
      {"a trace path that is a symbolic link",
       [&] {
         std::ofstream(home + "/target.log") << "kept\n";
         fs::create_symlink(home + "/target.log", home + "/link.log");
         return std::map<std::string, std::string>{{"CORVANCLOUD_TRACE", home + "/link.log"}};
       },
       {"service-instances", "--quiet"}, 0, kQuietListing,
       traceRefused + "/link.log':\nopen " + home +
           "/link.log: is a symbolic link; the trace is written only to a regular file\n\n",
       [&] { EXPECT_EQ(ReadFile(home + "/target.log"), "kept\n"); }},
      {"a trace path that is a FIFO nobody reads",
       [&] {
         EXPECT_EQ(::mkfifo((home + "/fifo").c_str(), 0600), 0);
         return std::map<std::string, std::string>{{"CORVANCLOUD_TRACE", home + "/fifo"}};
       },
       {"service-instances", "--quiet"}, 0, kQuietListing,
       traceRefused + "/fifo':\nopen " + home + "/fifo: not a regular file; the trace is written only to a regular file\n\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string_view name = row.name;
    if (PluginIsWindows() && (name == "a configuration directory named with an escape sequence" ||
                              name == "a trace path that is a symbolic link")) {
      // Windows file names hold no control characters, and wine shows a
      // link made by ln -s as the file it names (no reparse point).
      std::cout << "[ skipped  ] " << row.name << ": POSIX file names and symbolic links\n";
      continue;
    }
    auto run = Run(row.args, row.setup());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    EXPECT_TRUE(CatV(run.out).starts_with(row.out)) << CatV(run.out);
    EXPECT_EQ(CatV(run.err), row.err);
    // Nothing that cat -v would have to show differently reached the terminal.
    EXPECT_EQ(CatV(run.out), run.out);
    EXPECT_EQ(CatV(run.err), run.err);
    if (row.after) row.after();
  }
}

// Plain http:// would carry the refresh token and the bearer token in
// clear, wherever the address came from: the IAM_ENDPOINT variable, the
// host's IAMEndpoint, a base URL setting. A proxy on loopback stands in for
// the network between: it would see every request that went out, and sees
// none. Loopback itself stays allowed.
TEST_F(SeamsTraceAndEcho, CredentialsNeverGoOutOverPlainHTTPToAnotherComputer) {
  const std::string loopbackBody = R"({"errors":[{"message":"answered on loopback"}]})";
  const std::string loopbackAnswer = "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(loopbackBody.size()) + "\r\nConnection: close\r\n\r\n" + loopbackBody;
  const std::string listing = "Listing service instances for us-south region and for Default resource group(s)...\n";
  const auto refused = [](const std::string& address) {
    return "the request to " + address +
           " was not sent: credentials go only over https:// (plain http:// only to this computer)";
  };
  struct Row {
    const char* name;
    bool renew;                                // the session's access token expires soon
    std::map<std::string, std::string> hostValues;  // set in config.json first
    std::map<std::string, std::string> env;   // "{proxy}" stands for the loopback proxy's URL
    std::vector<std::string> prepare;         // run first, without the row's environment
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    int proxied;  // requests the loopback server saw
  };
  const std::vector<Row> rows = {
      {"IAM_ENDPOINT over plain http", true, {}, {{"IAM_ENDPOINT", "http://iam.example.com"}}, {},
       {"service-instances"}, 1, "",
       "FAILED\nThe access token could not be renewed: " + refused("http://iam.example.com") + "\n\n", 0},
      {"the host's IAMEndpoint over plain http", true, {{"IAMEndpoint", "http://iam.example.com:8080"}},
       {{"IAM_ENDPOINT", ""}}, {}, {"service-instances"}, 1, "",
       "FAILED\nThe access token could not be renewed: " + refused("http://iam.example.com:8080") + "\n\n", 0},
      {"a global search URL over plain http", false, {}, {{"MONITORING_GLOBAL_SEARCH_URL", "http://search.example.com"}},
       {}, {"service-instances"}, 1, listing,
       "FAILED\nSomething went wrong. " + refused("http://search.example.com") + "\n\n", 0},
      {"a resource controller URL over plain http", false, {},
       {{"MONITORING_RESOURCE_CONTROLLER_URL", "http://rc.example.com"}},
       {"platform-metrics-receiver", "--name", "dev-monitor", "--force"},
       {"platform-metrics-receiver", "--name", "prod-monitor", "--force"}, 1, "",
       "FAILED\n" + refused("http://rc.example.com") + "\n\n", 0},
      {"plain http on loopback still goes out", false, {}, {{"MONITORING_GLOBAL_SEARCH_URL", "{proxy}"}}, {},
       {"service-instances"}, 1, listing, "FAILED\nSomething went wrong. answered on loopback\n\n", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RawAnswerServer proxy(loopbackAnswer);
    auto tokens = sandbox_->MintTokens({{"expires_in", row.renew ? 60 : 3600}, {"refresh_expires_in", 3600}});
    SetHostValue("IAMToken", "Bearer " + tokens["access_token"].get<std::string>());
    SetHostValue("IAMRefreshToken", tokens["refresh_token"]);
    for (const auto& [key, value] : row.hostValues) SetHostValue(key, value);
    if (!row.prepare.empty()) {
      ASSERT_EQ(Run(row.prepare, {}).status, 0);
    }
    std::map<std::string, std::string> env = {{"http_proxy", proxy.Url()}, {"https_proxy", ""}, {"HTTPS_PROXY", ""},
                                              {"all_proxy", ""},           {"ALL_PROXY", ""},   {"no_proxy", ""},
                                              {"NO_PROXY", ""}};
    for (const auto& [name, value] : row.env) env[name] = value == "{proxy}" ? proxy.Url() : value;
    const std::string before = ReadFile(config_home_ / "config.json");
    auto run = Run(row.args, env);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    EXPECT_EQ(CatV(run.out), row.out);
    EXPECT_EQ(CatV(run.err), row.err);
    EXPECT_EQ(proxy.Requests(), row.proxied);
    // A refused renewal spends nothing: the stored login is as it was.
    EXPECT_EQ(ReadFile(config_home_ / "config.json"), before);
  }
}

TEST_F(SeamsTraceAndEcho, AFileOfAnotherUserIsNotTracedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  SKIP_FOR_WINDOWS_PLUGIN("file owners (chown) are POSIX only: Windows guards the file by its ACL");
  const fs::path file = config_home_ / "foreign.log";
  std::ofstream(file) << "kept\n";
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  auto run = Run({"service-instances", "--quiet"}, {{"CORVANCLOUD_TRACE", file.string()}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "An error occurred when creating log file '" + file.string() + "':\nopen " + file.string() +
                         ": the file belongs to another user; the trace is written only to a file of your own\n\n");
  EXPECT_EQ(ReadFile(file), "kept\n");
}

TEST_F(SeamsTraceAndEcho, AHostileReasonPhraseHeaderAndBodyAreShownVisibleInTheTrace) {
  const std::string body = "{\"errors\":[{\"message\":\"busy \xe2\x80\xae" "evil\"}]}";
  RawAnswerServer service("HTTP/1.1 503 Busy\x1b]0;PWNED\x07\x1b[2J\r\n"
                          "Content-Type: application/json\r\n"
                          "X-Note: \xe2\x80\xae\x1b[8mhidden\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\n"
                          "Connection: close\r\n\r\n" + body);
  auto run = Run({"service-instances"}, {{"MONITORING_GLOBAL_SEARCH_URL", service.Url()}, {"CORVANCLOUD_TRACE", "true"}});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(service.Requests(), 4);  // the first request and three retries
  const std::string seen = CatV(run.err);
  EXPECT_EQ(seen, run.err) << seen;
  EXPECT_NE(seen.find("POST " + service.Url() +
                      "/v3/resources/search: 503 Busy\\x1b]0;PWNED\\x07\\x1b[2J; retrying in "),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("RESPONSE:\n503 Busy\\x1b]0;PWNED\\x07\\x1b[2J\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("X-Note: \\u202e\\x1b[8mhidden\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("{\"errors\":[{\"message\":\"busy \\u202eevil\"}]}"), std::string::npos) << seen;
}

}  // namespace
}  // namespace monitoring::e2e
