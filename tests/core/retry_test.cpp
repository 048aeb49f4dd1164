/*
 * Tests the read retry policy, its back-off, the retrying client built on both, the interruptible
 * sleep, the SDK logger and the request and response dumps. ReadRetryPolicy decides from a
 * response or a failure whether to repeat a request, and ReadBackoffPolicy turns the attempt
 * number, the jitter and any Retry-After into a wait. The client from NewReadRetryClient combines
 * them; here its Sleep, Logger and Watch are replaced, so waits are recorded rather than slept. A
 * loopback endpoint answers 503 for a chosen number of hits and then 200. The dump test relies on
 * the process-wide list of held secrets, which it clears before and after.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sstream>

#include "core/core.hpp"
#include "base/held_secrets.hpp"
#include "core/dump.hpp"
#include "http/curl_transport.hpp"
#include "support/loopback_server.hpp"

namespace monitoring::core {
namespace {

using monitoring::testing::LoopbackServer;
using std::chrono::milliseconds;
using std::chrono::seconds;

// An empty value means no Retry-After header at all, as opposed to a header with an empty value.
http::Response WithRetryAfter(int status, std::string value) {
  http::Response response;
  response.statusCode = status;
  if (!value.empty()) http::HeaderSet(response.headers, "Retry-After", std::move(value));
  return response;
}

TEST(ReadRetryPolicy, OnlyBusyAnswersAndConnectionsThatNeverAnsweredAreRepeated) {
  auto response = [](int status) {
    http::Response r;
    r.statusCode = status;
    return r;
  };
  // Only 429 and 502–504 are repeated among the statuses. Among failures, only a network error
  // whose cause is NoAnswer is repeated: a network error with no cause given, a timeout or an
  // untrusted certificate is final.
  struct Case {
    const char* name;
    std::optional<http::Response> response;
    std::optional<Error> failure;
    bool retry;
  } cases[] = {
      {"429", response(429), std::nullopt, true},
      {"502", response(502), std::nullopt, true},
      {"503", response(503), std::nullopt, true},
      {"504", response(504), std::nullopt, true},
      {"500 is the service's own failure", response(500), std::nullopt, false},
      {"501", response(501), std::nullopt, false},
      {"404", response(404), std::nullopt, false},
      {"200", response(200), std::nullopt, false},
      {"refused before any answer", std::nullopt, Error("refused", ErrorKind::Network, http::FailureCause::NoAnswer),
       true},
      {"broken after the answer began", std::nullopt, Error("partial", ErrorKind::Network), false},
      {"time limit used up", std::nullopt, Error("timed out", ErrorKind::Timeout, http::FailureCause::Other), false},
      {"untrusted authority", std::nullopt,
       Error("x509", ErrorKind::Certificate, http::FailureCause::UntrustedAuthority), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A response or a failure is passed as a pointer, and a null pointer stands for "none" on that
    // side.
    auto decision = ReadRetryPolicy(http::Context::Background(), c.response ? &*c.response : nullptr,
                                    c.failure ? &*c.failure : nullptr);
    EXPECT_EQ(decision.retry, c.retry);
  }
  http::Context cancelled;
  // A cancelled context stops any retry, checked here with neither a response nor a failure given.
  cancelled.Cancel();
  EXPECT_FALSE(ReadRetryPolicy(cancelled, nullptr, nullptr).retry);
}

TEST(ReadBackoffPolicy, DoublesWithJitterAndHonoursALongerRetryAfterInFull) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  const auto now = std::chrono::system_clock::from_time_t(784111777);
  // The expected waits fit base × 2^attempt × (1 + jitter) / 2, capped at ten seconds. For
  // example, attempt 2 with jitter 0.5 gives 500 × 4 × 1.5 / 2 = 1500 ms. When Retry-After asks
  // for longer, its value wins, even past the cap. A date three seconds after `now` gives 3 s.
  struct Case {
    const char* name;
    std::optional<http::Response> response;
    int attempt;
    double jitter;
    milliseconds wait;
  } cases[] = {
      {"first wait, no jitter", std::nullopt, 0, 0.0, milliseconds(250)},
      {"first wait, full jitter", std::nullopt, 0, 1.0, milliseconds(500)},
      {"second wait", WithRetryAfter(503, ""), 1, 1.0, seconds(1)},
      {"third wait, half jitter", WithRetryAfter(503, ""), 2, 0.5, milliseconds(1500)},
      {"doubling is capped", std::nullopt, 10, 1.0, seconds(10)},
      {"Retry-After seconds, no jitter", WithRetryAfter(429, "1"), 0, 1.0, seconds(1)},
      // The cap bounds the client's own waits; the server's wish is waited
      // for in full (the retrying client refuses one past the time limit).
      {"Retry-After above the cap", WithRetryAfter(503, "120"), 0, 0.0, seconds(120)},
      {"Retry-After date", WithRetryAfter(503, "Sun, 06 Nov 1994 08:49:40 GMT"), 0, 0.0, seconds(3)},
      // A wish of no wait never makes the attempts follow each other at once.
      {"Retry-After date in the past", WithRetryAfter(503, "Sun, 06 Nov 1994 08:40:00 GMT"), 0, 1.0,
       milliseconds(500)},
      {"Retry-After 0", WithRetryAfter(503, "0"), 0, 0.0, milliseconds(250)},
      {"Retry-After negative", WithRetryAfter(503, "-5"), 1, 1.0, seconds(1)},
      {"Retry-After shorter than the back-off", WithRetryAfter(503, "1"), 2, 1.0, seconds(2)},
      {"unreadable Retry-After doubles", WithRetryAfter(503, "soon"), 1, 0.0, milliseconds(500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The arguments are the base of 500 ms, the cap of 10 s, the attempt, the optional response,
    // the fixed `now` used for date values, and the jitter; fixing the last two makes the result
    // exact.
    EXPECT_EQ(ReadBackoffPolicy(milliseconds(500), seconds(10), c.attempt, c.response ? &*c.response : nullptr, now,
                                c.jitter),
              c.wait);
  }
}

// Reads against a loopback service whose answers are chosen per attempt; the
// waits are recorded, not slept, and the notes are collected.
class ReadRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `hits` counts every attempt. The first `times` hits answer 503 with a body naming the hit
    // number, plus a Retry-After taken from the `after` query value when one is given; after that
    // the answer is 200.
    server.Server().Get("/busy", [this](const httplib::Request& req, httplib::Response& res) {
      int n = ++hits;
      int busyFor = std::stoi(req.get_param_value("times"));
      if (n <= busyFor) {
        res.status = 503;
        if (req.has_param("after")) res.set_header("Retry-After", req.get_param_value("after"));
        res.set_content("{\"message\":\"busy " + std::to_string(n) + "\"}", "application/json");
        return;
      }
      res.set_content("{\"ok\":true}", "application/json");
    });
    server.Start();
    client = NewReadRetryClient(std::make_shared<http::CurlTransport>());
    client.Sleep = [this](milliseconds wait, const http::Context&) {
      waits.push_back(wait);
      return true;
    };
    client.Logger = [this](const std::string& note) { notes += note + "\n"; };
  }

  Result<http::Response> Get(const std::string& path) {
    http::Request request;
    request.url = server.Url(path);
    return client.Do(http::Context::Background(), request);
  }

  LoopbackServer server;
  RetryableClient client;
  // Atomic, because the server's handler thread increments it while the test thread reads it.
  std::atomic<int> hits{0};
  std::vector<milliseconds> waits;
  std::string notes;
};

// Two busy answers then success: three hits in all. The two recorded waits lie within the jitter
// range of attempt 0 (250–500 ms) and attempt 1 (500–1000 ms).
TEST_F(ReadRetryTest, BusyTwiceThenServedWithTheReasonOfEachRetryNoted) {
  auto result = Get("/busy?times=2");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->statusCode, 200);
  EXPECT_EQ(hits.load(), 3);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_GE(waits[0], milliseconds(250));
  EXPECT_LE(waits[0], milliseconds(500));
  EXPECT_GE(waits[1], milliseconds(500));
  EXPECT_LE(waits[1], milliseconds(1000));
  EXPECT_NE(notes.find("GET " + server.Url("/busy?times=2") + ": 503 Service Unavailable; retrying in "),
            std::string::npos)
      << notes;
  // Three retries are allowed, so after the first one the note reports two left.
  EXPECT_NE(notes.find("(2 left)"), std::string::npos) << notes;
}

// One request plus three retries makes four hits. The fourth busy answer is returned as a value,
// not an error, with its body unchanged.
TEST_F(ReadRetryTest, ThreeRetriesAtMostThenTheLastAnswerAsItCame) {
  auto result = Get("/busy?times=10");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->statusCode, 503);
  EXPECT_EQ(result->body, "{\"message\":\"busy 4\"}");
  EXPECT_EQ(hits.load(), 4);
  EXPECT_NE(notes.find("503 Service Unavailable; no retries left"), std::string::npos) << notes;
}

// The watcher hears each request start, each wait with the attempt that
// follows it, and a failure only when the request was retried.
TEST_F(ReadRetryTest, TheWatcherHearsWaitsAndAFailureAfterRetries) {
  // Each request announces four attempts in all. A Waiting event carries the number of the attempt
  // that will follow it. GaveUp is heard only once retries are used up, so a request served at
  // once produces just "started".
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> events;
  } cases[] = {
      {"served at once", "/busy?times=0", {"started 1/4"}},
      {"served after a retry", "/busy?times=1", {"started 1/4", "waiting for 2/4"}},
      {"busy to the end", "/busy?times=10",
       {"started 1/4", "waiting for 2/4", "waiting for 3/4", "waiting for 4/4", "gave up after 4: 503 Service Unavailable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `hits` is reset so each case's busy count starts over. `waits` and `notes` keep growing, but
    // this test doesn't check them.
    hits = 0;
    std::vector<std::string> events;
    client.Watch = [&](const RetryEvent& event) {
      switch (event.kind) {
        case RetryEvent::Kind::Started:
          events.push_back("started " + std::to_string(event.attempt) + "/" + std::to_string(event.attempts));
          break;
        case RetryEvent::Kind::Waiting:
          EXPECT_GT(event.wait.count(), 0);
          events.push_back("waiting for " + std::to_string(event.attempt) + "/" + std::to_string(event.attempts));
          break;
        case RetryEvent::Kind::GaveUp:
          events.push_back("gave up after " + std::to_string(event.attempt) + ": " + event.statusLine);
          break;
      }
    };
    (void)Get(c.path);
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(ReadRetryTest, ARetryThatWouldPassTheRequestTimeLimitIsNotStarted) {
  // With a two-second limit, a Retry-After of five seconds can't fit. The first 503 is returned as
  // it came, no wait is recorded, and the note gives the wait in milliseconds.
  client.RequestLimit = std::chrono::seconds(2);
  auto result = Get("/busy?times=1&after=5");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->statusCode, 503);
  EXPECT_EQ(hits.load(), 1);
  EXPECT_TRUE(waits.empty());
  EXPECT_NE(notes.find("not retrying: waiting 5000ms would pass the request time limit"), std::string::npos) << notes;
}

TEST_F(ReadRetryTest, RetryAfterOfNoWaitKeepsTheBackOffAndOnePastTheLimitIsReported) {
  struct Case {
    const char* name;
    std::string after;
    int hits;                          // requests made
    std::vector<milliseconds> floors;  // the least each wait may be
  } cases[] = {
      {"zero", "0", 4, {milliseconds(250), milliseconds(500), milliseconds(1000)}},
      {"negative", "-3", 4, {milliseconds(250), milliseconds(500), milliseconds(1000)}},
      {"a date long past", "Sun,%2006%20Nov%201994%2008:49:37%20GMT", 4,
       {milliseconds(250), milliseconds(500), milliseconds(1000)}},
      // Beyond the cap of the client's own waits, within the time limit: waited for in full.
      {"longer than the cap", "20", 4, {seconds(20), seconds(20), seconds(20)}},
      // Beyond the time limit (60 s): the busy answer itself is the outcome.
      {"longer than the time limit", "120", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hits = 0;
    waits.clear();
    notes.clear();
    auto result = Get("/busy?times=10&after=" + c.after);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->statusCode, 503);
    EXPECT_EQ(hits.load(), c.hits);
    ASSERT_EQ(waits.size(), c.floors.size()) << notes;
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_GE(waits[i], c.floors[i]) << i;
  }
  // The note from the last case reports the 120-second wish as 120000 ms.
  EXPECT_NE(notes.find("not retrying: waiting 120000ms would pass the request time limit"), std::string::npos)
      << notes;
}

TEST_F(ReadRetryTest, AConnectionThatIsRefusedIsTriedAgain) {
  const std::string url = server.Url("/busy?times=0");
  // With the server stopped, the connection is refused before any answer, so the failure's cause
  // is NoAnswer. That makes it retryable: three waits, and then the failure itself is returned as
  // the error.
  server.Stop();
  http::Request request;
  request.url = url;
  auto result = client.Do(http::Context::Background(), request);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(http::CauseOf(result.error()), http::FailureCause::NoAnswer);
  EXPECT_EQ(waits.size(), 3u);
}

// SleepUnlessEnded returns false at once for a context that has already ended, well before the 30
// s. For a background context it sleeps the full 10 ms and returns true.
TEST(RetryWaits, EndedContextInterruptsTheWait) {
  http::Context context;
  context.Cancel();
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SleepUnlessEnded(seconds(30), context));
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(1));
  EXPECT_TRUE(SleepUnlessEnded(milliseconds(10), http::Context::Background()));
}

// The SplitLogWithDumps line sends errors to the second stream and info to the first, and the
// OneLogNoDumps line with no error stream sends errors to its single stream. Messages below each
// logger's level, such as Debug under Info or Warn under Error, are written nowhere. Each line
// starts with a timestamp matched by the regular expression.
TEST(Logger, LevelsPrefixesAndOutputsPerLine) {
  std::ostringstream info5, error5, out4;
  SDKLogger line5(CoreLine::SplitLogWithDumps, LevelInfo, &info5, &error5);
  line5.Error("bad %s", "thing");
  line5.Info("note %d", 7);
  line5.Debug("hidden");
  SDKLogger line4(CoreLine::OneLogNoDumps, LevelError, &out4, nullptr);
  line4.Error("e");
  line4.Warn("w");
  const std::string stamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";
  auto matches = [&stamp](const std::string& text, const std::string& rest) {
    return std::regex_match(text, std::regex(stamp + rest));
  };
  EXPECT_TRUE(matches(error5.str(), "\\[Error\\] bad thing\n")) << error5.str();
  EXPECT_TRUE(matches(info5.str(), "\\[Info\\] note 7\n")) << info5.str();
  EXPECT_TRUE(matches(out4.str(), "\\[Error\\] e\n")) << out4.str();
  EXPECT_TRUE(line5.IsLogLevelEnabled(LevelInfo));
  EXPECT_FALSE(line5.IsLogLevelEnabled(LevelDebug));
  // The shared logger for that line reports the Error level, independent of `line5` built above.
  EXPECT_EQ(GetLogger(CoreLine::SplitLogWithDumps)->GetLogLevel(), LevelError);
}

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Server().Post("/x", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"answer\":1}", "application/json");
    });
    server.Start();
  }

  // Builds a service whose own logger, at the given level, writes to two local streams. It then
  // sends one POST with a small JSON body and returns everything that was logged.
  std::string SendAtLevel(int level) {
    std::ostringstream info, error;
    auto service = NewBaseService({server.Url(), std::make_shared<BearerTokenAuthenticator>("secret-token"),
                                   std::make_shared<http::CurlTransport>(), false, CoreLine::SplitLogWithDumps,
                                   std::make_shared<SDKLogger>(CoreLine::SplitLogWithDumps, level, &info, &error)});
    EXPECT_TRUE(service.has_value());
    RequestBuilder builder("POST");
    EXPECT_TRUE(builder.ResolveRequestURL(server.Url(), "/x").has_value());
    builder.Body = "{\"q\":1}";
    auto result = (*service)->Request(*builder.Build(), ResultKind::RawObject);
    EXPECT_TRUE(result.has_value());
    return info.str() + error.str();
  }

  LoopbackServer server;
};

// At the Error level, a successful request logs nothing, so no dump is written.
TEST_F(DumpTest, NoDumpAtTheDefaultLevel) { EXPECT_EQ(SendAtLevel(LevelError), ""); }

TEST_F(DumpTest, DebugDumpShowsRequestAndResponseWithTheTokenMasked) {
  std::string log = SendAtLevel(LevelDebug);
  EXPECT_NE(log.find("[Debug] Request:\nPOST /x HTTP/1.1\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("Authorization: ") + kMaskedValue), std::string::npos) << log;
  EXPECT_NE(log.find("{\"q\":1}"), std::string::npos);
  EXPECT_NE(log.find("[Debug] Response:\nHTTP/1.1 200 OK\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("{\"answer\":1}"), std::string::npos);
  // The bearer token appears nowhere in the log; the Authorization header shows only the masked
  // value.
  EXPECT_EQ(log.find("secret-token"), std::string::npos);
}

// The dumps mask what the HTTP trace masks: secret headers other than
// Authorization, form fields whatever the content type's letter case, and
// the exact secrets of the run wherever they stand.
TEST(Dump, SecretHeadersAndBodiesAreMaskedAsInTheTrace) {
  // Clears and then registers a held secret, so earlier tests can't affect the masking; the list
  // is cleared again at the end so later tests don't inherit it.
  ForgetHeldSecrets();
  HoldSecret("r-held-5f1e2d3c");
  struct Case {
    const char* name;
    http::HeaderMap headers;
    std::string body;
    std::string shown;   // what the dump holds
    std::string hidden;  // what it must not hold
  } cases[] = {
      {"proxy credentials keep their scheme", {{"Proxy-Authorization", {"Basic dXNlcjpwdw=="}}}, "",
       "Proxy-Authorization: Basic [REDACTED]\r\n", "dXNlcjpwdw"},
      {"a cookie", {{"Cookie", {"session=s3cr3t"}}}, "", "Cookie: [REDACTED]\r\n", "s3cr3t"},
      {"a token header", {{"X-Auth-Refresh-Token", {"r-1"}}}, "", "X-Auth-Refresh-Token: [REDACTED]\r\n", "r-1"},
      {"a form in capitals", {{"Content-Type", {"Application/X-WWW-Form-Urlencoded"}}}, "password=pw-9&user=u",
       "password=[REDACTED]&user=u", "pw-9"},
      {"a held secret in a plain field", {{"Content-Type", {"application/json"}}}, R"({"note":"r-held-5f1e2d3c"})",
       R"({"note":"[REDACTED]"})", "r-held"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::Request request;
    request.method = "POST";
    request.url = "https://h.example/x";
    request.headers = c.headers;
    // The body is set only when the case has one, so the header-only cases send a request with no
    // body.
    if (!c.body.empty()) request.body = c.body;
    http::Response response;
    response.statusCode = 200;
    // The response carries the same headers and body as the request, so every masking rule is
    // checked in both dumps by the loop below.
    response.headers = c.headers;
    response.body = c.body;
    for (const std::string& dump : {DumpRequest(request), DumpResponse(response)}) {
      EXPECT_NE(dump.find(c.shown), std::string::npos) << dump;
      EXPECT_EQ(dump.find(c.hidden), std::string::npos) << dump;
    }
  }
  ForgetHeldSecrets();
}

}  // namespace
}  // namespace monitoring::core
