// Masking of secrets in logged texts and the tracing layer over real exchanges.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "base/held_secrets.hpp"
#include "core/core.hpp"
#include "core/tracing_transport.hpp"
#include "core/secrets.hpp"
#include "http/curl_transport.hpp"
#include "support/loopback_server.hpp"

namespace monitoring::core {
namespace {

using monitoring::testing::LoopbackServer;

TEST(Secrets, MaskOnlyTheSecretValues) {
  struct Case {
    const char* name;
    std::string (*mask)(std::string_view);
    std::string in;
    std::string out;
  } cases[] = {
      {"token answer", MaskJSONSecrets,
       R"({"access_token":"A.B.C","refresh_token" : "r-1","token_type":"Bearer","expires_in":3600})",
       R"({"access_token":"[REDACTED]","refresh_token" : "[REDACTED]","token_type":"Bearer","expires_in":3600})"},
      {"nested, escaped quotes and any letter case", MaskJSONSecrets,
       R"({"a":{"Password":"p\"w","name":"password"},"list":[{"apikey":"k"}]})",
       R"({"a":{"Password":"[REDACTED]","name":"password"},"list":[{"apikey":"[REDACTED]"}]})"},
      {"bare values and secrets of the client", MaskJSONSecrets, R"({"passcode": 123456, "client_secret":null})",
       R"({"passcode": [REDACTED], "client_secret":[REDACTED]})"},
      {"a cut body masks the open value to the end", MaskJSONSecrets, R"({"refresh_token":"abcdef)",
       R"({"refresh_token":"[REDACTED]")"},
      {"not JSON is left alone", MaskJSONSecrets, "password is token", "password is token"},
      {"keys compared as a JSON reader decodes them", MaskJSONSecrets,
       R"({"refresh_\u0074oken":"r-1","\u0061ccess_token" : "a-1","\u0070assword":7,"n\u0061me":"x"})",
       R"({"refresh_\u0074oken":"[REDACTED]","\u0061ccess_token" : "[REDACTED]","\u0070assword":[REDACTED],"n\u0061me":"x"})"},
      {"a key with a broken escape is taken as written", MaskJSONSecrets, R"({"refresh_\u00zzoken":"r-1"})",
       R"({"refresh_\u00zzoken":"r-1"})"},
      {"form", MaskFormSecrets, "grant_type=refresh_token&refresh_token=r%2B1&response_type=cloud_iam",
       "grant_type=refresh_token&refresh_token=[REDACTED]&response_type=cloud_iam"},
      {"form with an api key and a password", MaskFormSecrets, "apikey=k&password=p&username=u",
       "apikey=[REDACTED]&password=[REDACTED]&username=u"},
      {"URL query and user information", MaskURL, "https://u:secret@h.example/p?access_token=t&limit=5#frag",
       "https://u:[REDACTED]@h.example/p?access_token=[REDACTED]&limit=5#frag"},
      {"URL without secrets", MaskURL, "https://h.example/v2/resource_groups?account_id=a",
       "https://h.example/v2/resource_groups?account_id=a"},
      {"web token in a path", MaskURL, "https://h.example/x/eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2ln/y",
       "https://h.example/x/[REDACTED]/y"},
      {"Authorization keeps its scheme", MaskAuthorizationValue, "Bearer eyJa.eyJb.c", "Bearer [REDACTED]"},
      {"Authorization without a scheme", MaskAuthorizationValue, "opaque", "[REDACTED]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mask(c.in), c.out);
  }
}

TEST(TraceBody, CutDescribedOrMadeVisible) {
  http::HeaderMap json{{"Content-Type", {"application/json"}}};
  const std::string big = "{\"items\":\"" + std::string(70000, 'x') + "\"}";
  std::string cut = TraceBodyText(json, big);
  EXPECT_EQ(cut.size(), kTraceBodyLimit + std::string("\n[body cut after 65536 bytes of 70012 bytes]").size());
  EXPECT_TRUE(cut.ends_with("\n[body cut after 65536 bytes of 70012 bytes]")) << cut.substr(cut.size() - 80);

  EXPECT_EQ(TraceBodyText({{"Content-Encoding", {"gzip"}}}, std::string("\x1f\x8b\x08\x00", 4)),
            "[gzip-compressed body, 4 bytes]");
  EXPECT_EQ(TraceBodyText({{"Content-Type", {"image/png"}}}, "\x89PNG"), "[binary body (image/png), 4 bytes]");
  EXPECT_EQ(TraceBodyText({}, std::string("\x00\x01\x02\x03", 4)), "[binary body, 4 bytes]");
  EXPECT_EQ(TraceBodyText(json, "{\"m\":\"\x1b]0;owned\x07\x1b[2J\"}\n"), "{\"m\":\"\\x1b]0;owned\\x07\\x1b[2J\"}\n");
  // Shown as tables show it: bidirectional overrides and carriage returns too.
  EXPECT_EQ(TraceBodyText(json, "{\"m\":\"\xe2\x80\xae" "exe.txt\"}\r\n"), "{\"m\":\"\\u202eexe.txt\"}\\r\n");
}

// A body is masked before it is cut: a secret that straddles the cut leaves
// no first characters in clear, whatever shape it has and however many masks
// come before it.
TEST(TraceBody, ASecretAcrossTheCutLeavesNothingInClear) {
  ForgetHeldSecrets();
  const std::string held = "r-held-5f1e2d3c4b5a69788796a5b4c3d2e1f0";
  HoldSecret(held);
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0." + std::string(40, 's');
  const http::HeaderMap json{{"Content-Type", {"application/json"}}};
  const std::string note = "\n[body cut after 65536 bytes of ";
  for (const std::string& secret : {held, token}) {
    for (std::size_t before : {std::size_t{1}, std::size_t{20}, secret.size() - 1}) {
      SCOPED_TRACE(secret.substr(0, 8) + " with " + std::to_string(before) + " bytes before the cut");
      const std::string head = "{\"m\":\"" + std::string(kTraceBodyLimit - 7 - before, 'x') + " ";
      const std::string body = head + secret + " " + std::string(1000, 'y') + "\"}";
      const std::string masked = head + kMaskedValue + " " + std::string(1000, 'y');
      EXPECT_EQ(TraceBodyText(json, body),
                masked.substr(0, kTraceBodyLimit) + note + std::to_string(body.size()) + " bytes]");
    }
  }
  // Masks shorten the text: in a long run of web tokens the cut lies far
  // into the body, behind a held secret that straddles the end of the first
  // window masked.
  std::string body = "[";
  const auto addTokens = [&](std::size_t until) {
    while (body.size() < until) body += "\"" + token + "\",";
  };
  addTokens(2 * kTraceBodyLimit + held.size() - 20);
  body.resize(2 * kTraceBodyLimit + held.size() - 20);
  body += " " + held + " ";
  addTokens(10 * kTraceBodyLimit);
  const std::string text = TraceBodyText(json, body);
  EXPECT_NE(text.find(note), std::string::npos);
  EXPECT_EQ(text.find(held.substr(0, 8)), std::string::npos);
  EXPECT_EQ(text.find("eyJ"), std::string::npos);
  ForgetHeldSecrets();
}

// Every exchange through the tracing layer over the real transport, against
// a loopback service that answers a token request and a busy search.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Server().Post("/identity/token", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"access_token":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2ln","refresh_token":"r-secret-2",)"
                      R"("token_type":"Bearer"})",
                      "application/json");
    });
    server.Server().Post("/search", [this](const httplib::Request&, httplib::Response& res) {
      if (++hits == 1) {
        res.status = 503;
        return;
      }
      res.set_content(R"({"items":[]})", "application/json");
    });
    server.Start();
  }
  void TearDown() override { trace->Stop(); }

  // The real transport with the trace above it.
  std::shared_ptr<http::Transport> Traced() {
    return std::make_shared<TracingTransport>(std::make_shared<http::CurlTransport>(), trace);
  }
  std::function<void(const std::string&)> Notes() {
    return [trace = trace](const std::string& note) { trace->Note(note); };
  }

  LoopbackServer server;
  std::shared_ptr<std::ostringstream> out = std::make_shared<std::ostringstream>();
  std::shared_ptr<HTTPTrace> trace =
      std::make_shared<HTTPTrace>(out, [](std::string_view id) { return "<" + std::string(id) + ">"; });
  std::atomic<int> hits{0};
};

TEST_F(TraceTest, ShowsEachExchangeWithHeadingsTimingAndMasks) {
  http::Request token;
  token.method = "POST";
  token.url = server.Url("/identity/token");
  token.headers = {{"Authorization", {"Basic cXY6Y2xpZW50LXNlY3JldA=="}},
                   {"Content-Type", {"application/x-www-form-urlencoded"}}};
  token.body = "grant_type=refresh_token&refresh_token=r-secret-1";
  ASSERT_TRUE(Traced()->Send(http::Context::Background(), token).has_value());
  const std::string trace = out->str();

  const std::string stamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";
  const std::regex layout(stamp + "<REQUEST:>\nPOST " + server.Url("/identity/token") +
                          "\nAuthorization: Basic \\[REDACTED\\]\nContent-Type: application/x-www-form-urlencoded\n\n"
                          "grant_type=refresh_token&refresh_token=\\[REDACTED\\]\n\n" +
                          stamp + "<RESPONSE:>\n200 OK\n(.*\n)*\n"
                          R"(\{"access_token":"\[REDACTED\]","refresh_token":"\[REDACTED\]","token_type":"Bearer"\})"
                          "\n\n<Elapsed:> [0-9]+ms\n\n");
  EXPECT_TRUE(std::regex_match(trace, layout)) << trace;
  for (const char* secret : {"cXY6Y2xpZW50LXNlY3JldA", "r-secret-1", "r-secret-2", "eyJ"}) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
  }
}

TEST_F(TraceTest, RetriesOfAReadAppearBetweenTheAttempts) {
  auto made = NewBaseService({server.Url(), std::make_shared<BearerTokenAuthenticator>("eyJa.eyJb.c"),
                              ReadRetryTransport(Traced(), http::kDefaultOverallTimeout, nullptr, Notes()),
                              false, CoreLine::SplitLogWithDumps});
  ASSERT_TRUE(made.has_value());
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ResolveRequestURL(server.Url(), "/search").has_value());
  builder.Body = "{\"query\":\"q\"}";
  auto result = (*made)->Request(*builder.Build(), ResultKind::RawObject);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  const std::string trace = out->str();

  const auto first = trace.find("<RESPONSE:>\n503 Service Unavailable\n");
  const auto note = trace.find("POST " + server.Url("/search") + ": 503 Service Unavailable; retrying in ");
  const auto second = trace.find("<RESPONSE:>\n200 OK\n");
  ASSERT_NE(first, std::string::npos) << trace;
  ASSERT_NE(note, std::string::npos) << trace;
  ASSERT_NE(second, std::string::npos) << trace;
  EXPECT_LT(first, note);
  EXPECT_LT(note, second);
  EXPECT_NE(trace.find("Authorization: Bearer [REDACTED]\n"), std::string::npos) << trace;
  // The service's own debug dump stays out of the trace: each exchange once.
  EXPECT_EQ(trace.find("[Debug] Request:"), std::string::npos) << trace;
}

TEST_F(TraceTest, AFailureWithoutAnswerIsShownWithItsTime) {
  const std::string url = server.Url("/search");
  server.Stop();
  http::Request request;
  request.url = url;
  ASSERT_FALSE(Traced()->Send(http::Context::Background(), request).has_value());
  EXPECT_TRUE(std::regex_search(out->str(), std::regex("<RESPONSE:>\n.+\n\n<Elapsed:> [0-9]+ms\n\n$"))) << out->str();
}

TEST(TraceResponse, EverythingFromTheServerIsMadeVisible) {
  http::Response response;
  response.statusCode = 503;
  response.reasonPhrase = "Busy\x1b]0;PWNED\x07\x1b[2J";
  response.headers = {{"X-Note", {"a\x1b[8m\xe2\x80\xae"}}, {"X-\x1b[1mName", {"v"}}};
  EXPECT_EQ(TraceResponseText(response),
            "503 Busy\\x1b]0;PWNED\\x07\\x1b[2J\n"
            "X-\\x1b[1mName: v\n"
            "X-Note: a\\x1b[8m\\u202e\n");
}

// A transport that answers from a list, for what the real one cannot be
// made to send (a reason phrase of the server's own choosing).
class CannedTransport final : public http::Transport {
 public:
  explicit CannedTransport(std::vector<http::Response> answers) : answers_(std::move(answers)) {}
  Result<http::Response> Send(const http::Context&, const http::Request&) override {
    return answers_[std::min(next_++, answers_.size() - 1)];
  }

 private:
  std::vector<http::Response> answers_;
  std::size_t next_ = 0;
};

TEST_F(TraceTest, TheRetryNoteShowsAHostileReasonPhraseVisibleOnOneLine) {
  http::Response busy;
  busy.statusCode = 503;
  busy.reasonPhrase = "Busy\x1b]0;PWNED\x07\x1b[2J\nforged line";
  http::Response ok;
  ok.statusCode = 200;
  RetryableClient client = NewReadRetryClient(std::make_shared<CannedTransport>(std::vector<http::Response>{busy, ok}));
  client.Logger = Notes();
  client.Sleep = [](std::chrono::milliseconds, const http::Context&) { return true; };
  http::Request request;
  request.method = "GET";
  request.url = "https://h.example/\xe2\x80\xae" "x";
  ASSERT_TRUE(client.Do(http::Context::Background(), request).has_value());
  const std::string trace = out->str();
  EXPECT_TRUE(std::regex_search(trace, std::regex(
                  R"(GET https://h\.example/\\u202ex: 503 Busy\\x1b\]0;PWNED\\x07\\x1b\[2J\\nforged line; )"
                  R"(retrying in [0-9]+ms \(3 left\)\n$)")))
      << trace;
  EXPECT_EQ(trace.find('\x1b'), std::string::npos);
}

TEST_F(TraceTest, EveryExactSecretOfTheRunIsMaskedWhereverItStands) {
  ForgetHeldSecrets();
  // The stored refresh token, echoed by a service where no rule by key or
  // header looks: a header of its own, an error text, the same text with an
  // escape in it, a key that spells itself with escapes.
  HoldSecret("r-held-5f1e2d3c");
  server.Server().Get("/echo", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Echo", "r-held-5f1e2d3c");
    res.set_content(R"({"message":"bad token r-held-5f1e2d3c","hint":"r-held-5f1e2d3\u0063",)"
                    R"("refresh_\u0074oken":"r-other-9a8b7c6d"})",
                    "application/json");
  });
  http::Request request;
  request.url = server.Url("/echo");
  ASSERT_TRUE(Traced()->Send(http::Context::Background(), request).has_value());
  ForgetHeldSecrets();
  const std::string trace = out->str();
  EXPECT_NE(trace.find("X-Echo: [REDACTED]\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(R"({"message":"bad token [REDACTED]","hint":"[REDACTED]","refresh_\u0074oken":"[REDACTED]"})"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("r-held"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("r-other"), std::string::npos) << trace;
}

}  // namespace
}  // namespace monitoring::core
