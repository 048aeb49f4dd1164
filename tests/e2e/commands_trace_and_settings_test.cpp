// What users of other cloud command-line tools expect: an HTTP trace of every
// exchange (to standard error or a private file) with every secret masked,
// reads that survive a busy service, an update that is never sent twice, the
// host's time limit from the environment, and the colour and locale rules of
// the environment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* kClientSecret = "e2e-client-secret-7f41c2";

class TraceAndSettings : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }

  // The plugin with a neutral environment (no colour, locale or trace
  // variables from the machine running the tests) plus `extra`.
  ProgramResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {}) const {
    auto env = Environment();
    for (const char* name : {"CORVANCLOUD_COLOR", "NIMBREL_COLOR", "NO_COLOR", "TERM", "LC_ALL", "LC_MESSAGES", "LANG",
                             "CORVANCLOUD_TRACE", "NIMBREL_TRACE", "CORVANCLOUD_HTTP_TIMEOUT", "NIMBREL_HTTP_TIMEOUT"}) {
      env[name] = "";
    }
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    for (const auto& [name, value] : extra) env[name] = value;
    return RunProgram(PluginProgram(), args, env, "", std::chrono::seconds(60));
  }

  // A session whose access token expires within a minute, so that the run
  // renews it first (and the token service is part of the trace).
  void ExpireSoon() {
    auto tokens = sandbox_->MintTokens({{"expires_in", 60}, {"refresh_expires_in", 3600}});
    SetHostValue("IAMToken", "Bearer " + tokens["access_token"].get<std::string>());
    SetHostValue("IAMRefreshToken", tokens["refresh_token"]);
  }

  // A session whose access token is good for an hour: the run renews nothing.
  void FreshSession() {
    auto tokens = sandbox_->MintTokens({{"expires_in", 3600}, {"refresh_expires_in", 3600}});
    SetHostValue("IAMToken", "Bearer " + tokens["access_token"].get<std::string>());
    SetHostValue("IAMRefreshToken", tokens["refresh_token"]);
  }

  // The session's access token (without "Bearer ") and refresh token.
  std::vector<std::string> SessionTokens() const {
    auto config = nlohmann::json::parse(ReadConfigFile());
    std::string access = config.value("IAMToken", "");
    if (access.starts_with("Bearer ")) access.erase(0, 7);
    return {access, access.substr(access.rfind('.') + 1), config.value("IAMRefreshToken", "")};
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  struct Command {
    const char* name;
    std::vector<std::string> args;
    std::string servicePath;
  };
  const std::vector<Command> commands_ = {
      {"service-instances", {"service-instances"}, "/v3/resources/search"},
      {"alert list", {"alert", "list", "--name", "prod-monitor"}, "/api/alerts"},
      {"platform-metrics-receiver", {"platform-metrics-receiver", "--name", "dev-monitor", "--force"},
       "/v2/resource_instances/"},
  };
};

TEST_F(TraceAndSettings, EveryCommandTracesEachExchangeToStandardErrorOrAPrivateFile) {
  const std::filesystem::path file = config_home_ / "trace.log";
  for (const auto& command : commands_) {
    for (bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(command.name) + (toFile ? " to a file" : " to standard error"));
      ExpireSoon();
      std::filesystem::remove(file);
      auto run = Run(command.args, {{"CORVANCLOUD_TRACE", toFile ? file.string() : "true"}});
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_NE(run.out.find("OK\n"), std::string::npos) << run.out;
      std::string trace = run.err;
      if (toFile) {
        EXPECT_EQ(run.err, "");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // Windows: the profile's access control list guards the file, not a mode.
        if (!PluginIsWindows()) {
          EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        trace = ReadFile(file);
      }
      // The renewal: form body and answer masked, the client's credentials too.
      EXPECT_NE(trace.find("REQUEST:\nPOST " + sandbox_->Url() + "/identity/token\n"), std::string::npos) << trace;
      EXPECT_NE(trace.find("Authorization: Basic [REDACTED]\n"), std::string::npos) << trace;
      EXPECT_NE(trace.find("refresh_token=[REDACTED]"), std::string::npos) << trace;
      EXPECT_NE(trace.find("\"access_token\":\"[REDACTED]\""), std::string::npos) << trace;
      // The command's own calls, with the user's token masked, naming the
      // system the plugin was built for.
      EXPECT_NE(trace.find(command.servicePath), std::string::npos) << trace;
      EXPECT_NE(trace.find(std::string("arch=amd64; os=") + (PluginIsWindows() ? "windows" : "linux") + "; "),
                std::string::npos)
          << trace;
      EXPECT_NE(trace.find("Authorization: Bearer [REDACTED]\n"), std::string::npos) << trace;
      EXPECT_TRUE(std::regex_search(trace, std::regex("RESPONSE:\n200 OK\n"))) << trace;
      EXPECT_TRUE(std::regex_search(trace, std::regex("\nElapsed: [0-9]+ms\n"))) << trace;
    }
  }
}

TEST_F(TraceAndSettings, NoSecretAppearsInTheTraceOrAnyOtherOutput) {
  const std::filesystem::path file = config_home_ / "trace.log";
  for (const auto& command : commands_) {
    SCOPED_TRACE(command.name);
    ExpireSoon();
    std::vector<std::string> secrets = SessionTokens();
    std::string everything;
    for (const std::string& trace : {file.string(), std::string("true")}) {
      auto run = Run(command.args, {{"CORVANCLOUD_TRACE", trace}, {"MONITORING_IAM_CLIENT_SECRET", kClientSecret}});
      ASSERT_EQ(run.status, 0) << run.err;
      everything += run.out + run.err;
    }
    everything += ReadFile(file);
    // The tokens the renewal produced are secrets as well.
    for (const auto& token : SessionTokens()) secrets.push_back(token);
    secrets.push_back(kApiKey);
    secrets.push_back(kClientSecret);
    EXPECT_NE(everything.find("REQUEST:"), std::string::npos);
    for (const auto& secret : secrets) {
      ASSERT_GE(secret.size(), 8u);
      EXPECT_EQ(everything.find(secret), std::string::npos) << "found " << secret;
    }
  }
}

// Standard base64, for the Basic form of the client's credentials.
std::string Base64(std::string_view in) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// The hard cases of the same promise: a token answer that spells its keys
// with escapes (stored all the same, so its secrets must be masked all the
// same), and a service that echoes the run's secrets where no rule by key,
// header or shape looks: a header of its own, an error text, an escape
// inside the text. Every exact secret the run holds is masked wherever it
// stands.
TEST_F(TraceAndSettings, EscapedKeyNamesAndEchoedSecretsAreMaskedToo) {
  const std::filesystem::path file = config_home_ / "trace.log";
  auto renewed = sandbox_->MintTokens({{"expires_in", 3600}, {"refresh_expires_in", 3600}});
  const std::string access = renewed["access_token"];
  const std::string refresh = renewed["refresh_token"];
  std::string answer = renewed.dump();
  answer.replace(answer.find("\"refresh_token\""), 15, "\"refresh_\\u0074oken\"");
  answer.replace(answer.find("\"access_token\""), 14, "\"\\u0061ccess_token\"");
  const std::string basic = Base64(std::string("qv:") + kClientSecret);
  std::vector<std::string> secrets = {access, refresh, kApiKey, kClientSecret, basic};
  std::string everything;
  for (const std::string& trace : {file.string(), std::string("true")}) {
    SCOPED_TRACE(trace);
    ExpireSoon();
    for (const auto& token : SessionTokens()) secrets.push_back(token);
    const std::string storedRefresh = SessionTokens()[2];
    AddFault({{"method", "POST"}, {"path", "/identity/token"}, {"status", 200}, {"body", answer}});
    // The escaped form hides the value from a search for its exact bytes.
    const std::string escaped = "\\u00" + std::string(1, "0123456789abcdef"[refresh[0] >> 4]) +
                                std::string(1, "0123456789abcdef"[refresh[0] & 15]) + refresh.substr(1);
    AddFault({{"method", "POST"},
              {"path", "/v3/resources/search"},
              {"status", 503},
              {"headers", {{"X-Echo", storedRefresh}, {"X-Echo-Client", kClientSecret}, {"X-Echo-Basic", basic}}},
              {"body", "{\"errors\":[{\"message\":\"busy for " + refresh + " and " + kApiKey +
                           "\",\"hint\":\"" + escaped + "\"}]}"}});
    auto run = Run({"service-instances"}, {{"CORVANCLOUD_TRACE", trace},
                                           {"MONITORING_IAM_CLIENT_SECRET", kClientSecret},
                                           {"CORVANCLOUD_API_KEY", kApiKey}});
    ASSERT_EQ(run.status, 0) << run.err;
    // The answer with escaped keys was taken: the session now holds its pair.
    EXPECT_EQ(SessionTokens()[2], refresh);
    everything += run.out + run.err;
  }
  everything += ReadFile(file);
  EXPECT_NE(everything.find("X-Echo: [REDACTED]\n"), std::string::npos) << everything;
  EXPECT_NE(everything.find("\"refresh_\\u0074oken\":\"[REDACTED]\""), std::string::npos) << everything;
  EXPECT_NE(everything.find("\"hint\":\"[REDACTED]\""), std::string::npos) << everything;
  for (const auto& secret : secrets) {
    ASSERT_GE(secret.size(), 8u);
    EXPECT_EQ(everything.find(secret), std::string::npos) << "found " << secret;
  }
}

// Services that repeat what they were sent: a token service quoting the
// refresh token, an answer echoing the request's body, a search or an update
// quoting the bearer token, a redirect whose Location carries both tokens.
// Each row is a reproduction (setup, command, exit status, both streams,
// the session before and after); it then runs twice more with the trace on
// (on standard error and in a file), and no secret of the run may appear in
// any stream or in the trace file.
TEST_F(TraceAndSettings, SecretsAServiceRepeatsAreMaskedInEveryStream) {
  const std::filesystem::path file = config_home_ / "trace.log";
  const std::string listing = "Listing service instances for us-south region and for Default resource group(s)...\n";
  const std::string renewalFailed = "FAILED\nThe access token could not be renewed: ";
  const std::string self = SandboxHost();
  // What the session held when the row's setup was done.
  std::string access;
  std::string refresh;
  struct Row {
    const char* name;
    bool renew;  // the access token expires soon: the run renews it first
    std::vector<std::string> prepare;  // a command run before the faults are set, if any
    // The faults, made once the session's tokens are known.
    std::function<std::vector<nlohmann::json>()> faults;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    bool sessionKept;  // config.json after the run is what it was before
  };
  const auto tokenAnswer = [](int status, const std::string& message) {
    return nlohmann::json{{"method", "POST"},
                          {"path", "/identity/token"},
                          {"status", status},
                          {"body", nlohmann::json{{"errorCode", "QVNIM0109E"}, {"errorMessage", message}}.dump()}};
  };
  const auto searchAnswer = [](int status, const std::string& message) {
    return nlohmann::json{{"method", "POST"},
                          {"path", "/v3/resources/search"},
                          {"status", status},
                          {"body", nlohmann::json{{"errors", {{{"code", "bad_request"}, {"message", message}}}}}.dump()}};
  };
  const std::vector<Row> rows = {
      {"a token service 400 repeating the refresh token", true, {},
       [&] { return std::vector{tokenAnswer(400, "Provided refresh token " + refresh + " is not valid")}; },
       {"service-instances"}, 1, "",
       renewalFailed + "Remote server error. Status code: 400, error code: QVNIM0109E, message: Provided refresh "
                       "token [REDACTED] is not valid\n\n",
       true},
      {"a token service answer echoing the request body", true, {},
       [&] { return std::vector{tokenAnswer(500, "cannot serve {{request.body}}")}; },
       {"service-instances"}, 1, "",
       renewalFailed + "Remote server error. Status code: 500, error code: QVNIM0109E, message: cannot serve "
                       "grant_type=refresh_token&refresh_token=[REDACTED]&response_type=cloud_iam\n\n",
       true},
      {"a token service redirecting with both tokens", true, {},
       [&] {
         return std::vector<nlohmann::json>{{{"method", "POST"},
                                             {"path", "/identity/token"},
                                             {"action", "redirect"},
                                             {"location", "https://elsewhere.example/cb?r=" + refresh + "&a=" + access}}};
       },
       {"service-instances"}, 1, "",
       renewalFailed + "the server " + self +
           " answered 307 Temporary Redirect with a redirect to \"https://elsewhere.example/cb?r=[REDACTED]&a=[REDACTED]\"; "
           "redirects are not followed\n\n",
       true},
      {"a search 400 quoting the bearer token", false, {},
       [&] { return std::vector{searchAnswer(400, "the token {{request.bearer}} may not search")}; },
       {"service-instances"}, 1, listing, "FAILED\nSomething went wrong. the token [REDACTED] may not search\n\n", true},
      {"a search 400 quoting the renewed bearer token", true, {},
       [&] { return std::vector{searchAnswer(400, "the token {{request.bearer}} may not search")}; },
       {"service-instances"}, 1, listing, "FAILED\nSomething went wrong. the token [REDACTED] may not search\n\n",
       false},
      {"a search answer echoing the request body and the refresh token", false, {},
       [&] { return std::vector{searchAnswer(400, "bad query {{request.body}} for " + refresh)}; },
       {"service-instances"}, 1, listing, "FAILED\nSomething went wrong. 400 Bad Request\n\n", true},
      {"a search redirecting with both tokens", false, {},
       [&] {
         return std::vector<nlohmann::json>{
             {{"method", "POST"},
              {"path", "/v3/resources/search"},
              {"action", "redirect"},
              {"location", "https://elsewhere.example/cb?a={{request.bearer}}&r=" + refresh}}};
       },
       {"service-instances"}, 1, listing,
       "FAILED\nSomething went wrong. the server " + self +
           " answered 307 Temporary Redirect with a redirect to \"https://elsewhere.example/cb?a=[REDACTED]&r=[REDACTED]\"; "
           "redirects are not followed\n\n",
       true},
      {"an update 400 quoting the bearer token, JSON outcome asked for", false,
       {"platform-metrics-receiver", "--name", "dev-monitor", "--force"},
       [&] {
         return std::vector<nlohmann::json>{
             {{"method", "PATCH"},
              {"path", "/v2/resource_instances/*"},
              {"status", 400},
              {"body", R"({"errors":[{"message":"refused for {{request.bearer}}"}]})"}}};
       },
       {"platform-metrics-receiver", "--name", "prod-monitor", "--force", "--output", "json"}, 1, "",
       "FAILED\nrefused for [REDACTED]\n\n", true},
      {"the alert API quoting the bearer token", false, {},
       [&] {
         return std::vector<nlohmann::json>{{{"method", "GET"},
                                             {"path", "/api/alerts"},
                                             {"status", 400},
                                             {"body", R"({"error":"no alerts for {{request.bearer}}"})"}}};
       },
       {"alert", "list", "--name", "prod-monitor"}, 1, "", "FAILED\nno alerts for [REDACTED]\n\n", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> secrets = {kApiKey, kClientSecret};
    std::string everything;
    for (const std::string& trace : {std::string(), std::string("true"), file.string()}) {
      SCOPED_TRACE("trace: " + trace);
      ASSERT_TRUE(sandbox_->ClearFaults());
      if (row.renew) {
        ExpireSoon();
      } else {
        FreshSession();
      }
      if (!row.prepare.empty()) {
        ASSERT_EQ(Run(row.prepare).status, 0);
      }
      const auto held = SessionTokens();
      access = held[0];
      refresh = held[2];
      secrets.insert(secrets.end(), held.begin(), held.end());
      for (const auto& fault : row.faults()) AddFault(fault);
      std::filesystem::remove(file);
      const std::string before = ReadConfigFile();
      auto run = Run(row.args, {{"CORVANCLOUD_TRACE", trace}, {"MONITORING_IAM_CLIENT_SECRET", kClientSecret},
                                {"CORVANCLOUD_API_KEY", kApiKey}});
      const auto after = SessionTokens();
      secrets.insert(secrets.end(), after.begin(), after.end());
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, row.status) << run.out << run.err;
      everything += run.out + run.err + ReadFile(file);
      if (!trace.empty()) continue;
      EXPECT_EQ(run.out, row.out);
      EXPECT_EQ(run.err, row.err);
      EXPECT_EQ(ReadConfigFile() == before, row.sessionKept);
    }
    EXPECT_NE(everything.find("[REDACTED]"), std::string::npos) << everything;
    for (const auto& secret : secrets) {
      ASSERT_GE(secret.size(), 8u);
      EXPECT_EQ(everything.find(secret), std::string::npos) << "found " << secret;
    }
  }
}

TEST_F(TraceAndSettings, ASearchBusyTwiceIsServedOnTheThirdRequestAndTheTraceSaysWhy) {
  AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 503}, {"count", 2},
            {"body", R"({"errors":[{"message":"search is busy"}]})"}});
  auto run = Run({"service-instances"}, {{"CORVANCLOUD_TRACE", "true"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("dev-monitor"), std::string::npos) << run.out;
  EXPECT_EQ(Recorded("POST", "/v3/resources/search").size(), 3u);
  const std::regex retry("POST " + sandbox_->Url() + "/v3/resources/search: 503 Service Unavailable; retrying in [0-9]+ms");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.err.begin(), run.err.end(), retry), std::sregex_iterator()), 2)
      << run.err;
}

TEST_F(TraceAndSettings, RetryAfterIsHonoured) {
  AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 429}, {"headers", {{"Retry-After", "1"}}}});
  const auto started = steady_clock::now();
  auto run = Run({"service-instances"});
  const auto elapsed = steady_clock::now() - started;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Recorded("POST", "/v3/resources/search").size(), 2u);
  EXPECT_GE(elapsed, milliseconds(1000));
  EXPECT_LT(elapsed, std::chrono::seconds(30));  // only a bound for a loaded machine
}

TEST_F(TraceAndSettings, AnUpdateAnsweredWith503IsNotSentAgain) {
  // dev-monitor is the receiver, so making prod-monitor one needs an update.
  ASSERT_EQ(Run({"platform-metrics-receiver", "--name", "dev-monitor", "--force"}).status, 0);
  ASSERT_TRUE(sandbox_->ClearRequests());
  AddFault({{"method", "PATCH"}, {"path", "/v2/resource_instances/*"}, {"status", 503}, {"count", -1},
            {"body", R"({"errors":[{"message":"controller is busy"}]})"}});
  auto run = Run({"platform-metrics-receiver", "--name", "prod-monitor", "--force"});
  EXPECT_EQ(run.status, 1);
  // A 503 says nothing of the update behind it: read back, never sent again.
  EXPECT_EQ(run.err,
            "FAILED\ncontroller is busy\ndev-monitor now receives the platform metrics.\nThe platform may still apply "
            "the update later.\n\n");
  EXPECT_EQ(Recorded("PATCH", "/v2/resource_instances/").size(), 1u);
}

TEST_F(TraceAndSettings, TheTimeoutVariableEndsAStalledCall) {
  SetHostValue("HTTPTimeout", 30);  // the variable wins over the host file
  AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"action", "delay"}, {"delay_ms", 12000}});
  const auto started = steady_clock::now();
  auto run = Run({"service-instances"}, {{"CORVANCLOUD_HTTP_TIMEOUT", "2"}});
  const auto elapsed = steady_clock::now() - started;
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("timed out after 2 seconds"), std::string::npos) << run.err;
  EXPECT_EQ(Recorded("POST", "/v3/resources/search").size(), 1u);  // a stalled call is not repeated
  EXPECT_GE(elapsed, milliseconds(1900));
  EXPECT_LT(elapsed, std::chrono::seconds(10));  // well before the stalled answer would come
}

TEST_F(TraceAndSettings, ColourAndLocaleFollowTheEnvironment) {
  const std::string english = "Listing service instances for us-south region";
  const std::string german = "Serviceinstanzen für die Region us-south";
  const std::string french = "Affichage de la liste des instances de service pour la région us-south";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* hostColor;
    std::string progress;
    bool coloured;  // both streams: the output of the tests is not a terminal
  } cases[] = {
      {"no wish, redirected output: plain", {}, "", english, false},
      {"host true colours both streams", {}, "true", english, true},
      {"NO_COLOR beats the host's true", {{"NO_COLOR", "1"}}, "true", english, false},
      {"CORVANCLOUD_COLOR=true beats NO_COLOR", {{"NO_COLOR", "1"}, {"CORVANCLOUD_COLOR", "true"}}, "", english, true},
      {"a dumb terminal still obeys an explicit wish", {{"TERM", "dumb"}}, "true", english, true},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "", german, false},
      {"LC_ALL=C beats LANG", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "", english, false},
      {"LC_MESSAGES beats LANG", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "", french, false},
      {"LC_ALL beats LC_MESSAGES", {{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "", german, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The Windows program asks Windows for the user's locale, not LANG and LC_*.
    if (PluginIsWindows() && (c.env.contains("LANG") || c.env.contains("LC_ALL"))) continue;
    SetHostValue("ColorEnabled", c.hostColor);
    auto list = Run({"service-instances"}, c.env);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(std::regex_replace(list.out, std::regex("\x1b\\[[0-9;]*m"), "").starts_with(c.progress)) << list.out;
    EXPECT_EQ(list.out.find("\x1b[32;1m") != std::string::npos, c.coloured) << list.out;
    auto failed = Run({"alert", "list", "--name", "nope"}, c.env);  // a FAILED block on standard error
    ASSERT_NE(failed.err, "");
    EXPECT_EQ(failed.err.find("\x1b[31;1m") != std::string::npos, c.coloured) << failed.err;
  }
}

}  // namespace
}  // namespace monitoring::e2e
