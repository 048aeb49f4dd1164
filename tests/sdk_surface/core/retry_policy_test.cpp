/*
 * Tests the retry pieces: the backoff function that turns a Retry-After header or an attempt
 * number into a wait, and the policy that decides whether to try again from a response, a
 * transport failure or a cancelled context. It also tests a RetryingTransport installed in a
 * service that talks to a loopback server. The fixture replaces the client's Sleep with a
 * recorder, so each wait is captured without any delay. The server's hit count shows how many
 * attempts were made. A last test checks that switching retries on and off interacts with the TLS
 * setting as expected.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/core.hpp"
#include "http/curl_transport.hpp"
#include "support/loopback_server.hpp"
#include "sdk_surface/core/retry_policy.hpp"
#include "support/response_of.hpp"

namespace monitoring::core {
namespace {

using monitoring::testing::LoopbackServer;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Builds a response with only a status and, unless value is empty, a Retry-After header, so an
// empty value means no header.
http::Response WithRetryAfter(int status, std::string value) {
  http::Response response;
  response.statusCode = status;
  if (!value.empty()) http::HeaderSet(response.headers, "Retry-After", std::move(value));
  return response;
}

// Called with a 1 s minimum and a 30 s maximum against a fixed now. A Retry-After given in seconds
// is used as is, even above the maximum (120 s). A date becomes its distance from now, with past
// dates giving 0 and later ones capped at 30 s. Without a readable header the wait doubles per
// attempt: attempt 2 gives 1 s × 2² = 4 s and attempt 3 gives 8 s, while attempt 10 would give
// 1024 s and is limited to 30 s.
TEST(BackoffPolicy, RetryAfterSecondsDatesAndDoubling) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  const auto now = std::chrono::system_clock::from_time_t(784111777);
  struct Case {
    const char* name;
    std::optional<http::Response> response;
    int attempt;
    milliseconds wait;
  } cases[] = {
      {"seconds above the maximum", WithRetryAfter(503, "120"), 0, seconds(120)},
      {"date in the past", WithRetryAfter(503, "Sun, 06 Nov 1994 08:40:00 GMT"), 0, milliseconds(0)},
      {"date ahead", WithRetryAfter(503, "Sun, 06 Nov 1994 08:49:47 GMT"), 0, seconds(10)},
      {"date far ahead is limited", WithRetryAfter(503, "Sun, 06 Nov 1994 09:49:37 GMT"), 0, seconds(30)},
      {"RFC 850 date", WithRetryAfter(429, "Sunday, 06-Nov-94 08:49:39 GMT"), 0, seconds(2)},
      {"unreadable header doubles", WithRetryAfter(503, "soon"), 2, seconds(4)},
      {"no response first attempt", std::nullopt, 0, seconds(1)},
      {"third attempt", WithRetryAfter(500, ""), 3, seconds(8)},
      {"limited to the maximum", WithRetryAfter(500, ""), 10, seconds(30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The function takes a pointer, with null meaning no response arrived.
    const http::Response* response = c.response ? &*c.response : nullptr;
    EXPECT_EQ(CorvanCloudSDKBackoffPolicy(seconds(1), seconds(30), c.attempt, response, now), c.wait);
  }
}

// 429 and every 5xx other than 501 are retried, and status 0 is treated like a server error.
// Server errors carry a message built from the code and its reason text, while 429 is retried with
// no error. Redirect loops, unsupported schemes and untrusted certificates stop the attempts and
// pass their own error on. Other network failures, such as a refused connection, are retried.
TEST(RetryPolicy, DecidesByFailureCauseAndStatus) {
  auto response = [](int status) {
    http::Response r;
    r.statusCode = status;
    return r;
  };
  struct Case {
    const char* name;
    std::optional<http::Response> response;
    std::optional<Error> failure;
    bool retry;
    std::string error;
  } cases[] = {
      {"429", response(429), std::nullopt, true, ""},
      {"502", response(502), std::nullopt, true, "Unexpected HTTP status code 502 (502 Bad Gateway)"},
      {"500", response(500), std::nullopt, true, "Unexpected HTTP status code 500 (500 Internal Server Error)"},
      {"0", response(0), std::nullopt, true, "Unexpected HTTP status code 0 (0 )"},
      {"501", response(501), std::nullopt, false, ""},
      {"404", response(404), std::nullopt, false, ""},
      {"200", response(200), std::nullopt, false, ""},
      {"redirect loop", std::nullopt, Error("loop", ErrorKind::Network, http::FailureCause::TooManyRedirects), false,
       "loop"},
      {"unsupported scheme", std::nullopt, Error("ftp", ErrorKind::Network, http::FailureCause::UnsupportedScheme),
       false, "ftp"},
      {"untrusted authority", std::nullopt,
       Error("x509", ErrorKind::Certificate, http::FailureCause::UntrustedAuthority), false, "x509"},
      {"connection refused", std::nullopt, Error("refused", ErrorKind::Network), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decision = CorvanCloudSDKRetryPolicy(http::Context::Background(), c.response ? &*c.response : nullptr,
                                              c.failure ? &*c.failure : nullptr);
    EXPECT_EQ(decision.retry, c.retry);
    EXPECT_EQ(decision.error ? decision.error->message : "", c.error);
  }
  // With neither a response nor a failure given, the cancellation alone decides the result: no
  // retry and a Canceled error.
  http::Context cancelled;
  cancelled.Cancel();
  auto ended = CorvanCloudSDKRetryPolicy(cancelled, nullptr, nullptr);
  EXPECT_FALSE(ended.retry);
  ASSERT_TRUE(ended.error.has_value());
  EXPECT_EQ(ended.error->kind, ErrorKind::Canceled);
}

// A service whose answers are chosen per attempt; waits are recorded, not slept.
class RetryingServiceTest : public ::testing::Test {
 protected:
  // Registers four routes whose answers depend on hits, which counts every request the server
  // receives. SetUp then points a service at the server and installs a RetryingTransport whose
  // Sleep records the wait and returns true, which lets the next attempt go ahead at once.
  void SetUp() override {
    server.Server().Get("/always-500", [this](const httplib::Request&, httplib::Response& res) {
      // The attempt number goes into the body's message so a test can tell which attempt's answer
      // was reported.
      int n = ++hits;
      res.status = 500;
      res.set_content("{\"message\":\"attempt " + std::to_string(n) + "\"}", "application/json");
    });
    server.Server().Get("/busy-then-ok", [this](const httplib::Request&, httplib::Response& res) {
      if (++hits == 1) {
        res.status = 503;
        // 120 s is above the 30 s maximum, so the test can show that the header overrides the
        // limit.
        res.set_header("Retry-After", "120");
        return;
      }
      res.set_content("{}", "application/json");
    });
    server.Server().Get("/status", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      // The status comes from the code query parameter, so one route serves every status case.
      res.status = std::stoi(req.get_param_value("code"));
    });
    server.Server().Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      // Redirects to itself, so following it would never end.
      res.set_redirect("/loop");
    });
    server.Start();
    auto made = NewBaseService({server.Url(), std::make_shared<BearerTokenAuthenticator>("t"), std::make_shared<http::CurlTransport>()});
    ASSERT_TRUE(made.has_value());
    service = *made;
    // The defaults of NewRetryableClient decide the attempt count and the waits the tests expect;
    // only Sleep is replaced.
    RetryableClient client = NewRetryableClient();
    client.Sleep = [this](milliseconds wait, const http::Context&) {
      waits.push_back(wait);
      return true;
    };
    service->SetHTTPClient(std::make_shared<RetryingTransport>(client));
  }

  // Builds a GET for path against the service URL and sends it, asking for a raw-object result.
  Result<std::shared_ptr<DetailedResponse>> Get(const std::string& path) {
    RequestBuilder builder("GET");
    EXPECT_TRUE(builder.ResolveRequestURL(service->GetServiceURL(), path).has_value());
    return service->Request(*builder.Build(), ResultKind::RawObject);
  }

  LoopbackServer server;
  std::shared_ptr<BaseService> service;
  // Atomic because the handlers run on the server's threads while the test reads the count.
  std::atomic<int> hits{0};
  std::vector<milliseconds> waits;
};

// Five hits mean one attempt plus four retries, with waits doubling through 1, 2, 4 and 8 s. The
// error message comes from the fifth answer's body, and the error still carries that 500 response.
TEST_F(RetryingServiceTest, AlwaysFailingServiceIsAskedFiveTimesAndItsLastAnswerReported) {
  auto result = Get("/always-500");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(hits.load(), 5);
  EXPECT_EQ(waits, (std::vector<milliseconds>{seconds(1), seconds(2), seconds(4), seconds(8)}));
  EXPECT_EQ(result.error().message, "attempt 5");
  ASSERT_NE(ResponseOf(result.error()), nullptr);
  EXPECT_EQ(ResponseOf(result.error())->StatusCode, 500);
}

// Only one wait is recorded, the full 120 s, and the second hit succeeds.
TEST_F(RetryingServiceTest, RetryAfterIsHonouredAboveTheMaximumWait) {
  auto result = Get("/busy-then-ok");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(hits.load(), 2);
  EXPECT_EQ(waits, (std::vector<milliseconds>{seconds(120)}));
}

// Retried statuses reach 5 hits and the others stop at 1. The self-redirect is neither followed
// nor retried, so it is asked only once. An ftp URL fails with the UnsupportedScheme cause and
// records no wait.
TEST_F(RetryingServiceTest, WhichStatusesAndFailuresAreRepeated) {
  struct Case {
    const char* name;
    std::string path;
    int hits;
  } cases[] = {
      {"501 not retried", "/status?code=501", 1},
      {"404 not retried", "/status?code=404", 1},
      {"429 retried", "/status?code=429", 5},
      {"502 retried", "/status?code=502", 5},
      {"redirect neither followed nor retried", "/loop", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both counters are reset for each case because the whole loop shares one fixture.
    hits = 0;
    waits.clear();
    auto result = Get(c.path);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(hits.load(), c.hits);
  }
  hits = 0;
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ResolveRequestURL("ftp://127.0.0.1:1", "/x").has_value());
  auto unsupported = service->Request(*builder.Build(), ResultKind::None);
  ASSERT_FALSE(unsupported.has_value());
  EXPECT_EQ(http::CauseOf(unsupported.error()), http::FailureCause::UnsupportedScheme);
  EXPECT_TRUE(waits.empty());
}

// Retries wrap the plain client without changing its TLS setting, and
// turning them off restores the plain client.
TEST(BaseServiceRetries, EnableAndDisableKeepTheTlsSetting) {
  auto service = NewBaseService({"https://a.localhost", std::make_shared<BearerTokenAuthenticator>("t"), std::make_shared<http::CurlTransport>(), false,
                                 CoreLine::SplitLogWithDumps});
  ASSERT_TRUE(service) << service.error().message;
  EXPECT_FALSE((*service)->IsSSLDisabled());
  (*service)->EnableRetries(2, std::chrono::seconds(5));
  // Enabling two retries with a 5 s longest wait turns Client into a RetryingTransport, and the
  // TLS setting stays as it was.
  EXPECT_NE(dynamic_cast<const RetryingTransport*>((*service)->Client.get()), nullptr);
  EXPECT_FALSE((*service)->IsSSLDisabled());
  (*service)->DisableSSLVerification();
  EXPECT_TRUE((*service)->IsSSLDisabled());
  (*service)->DisableRetries();
  // DisableSSLVerification acted on the retrying client, so restoring the plain client brings back
  // its own setting, which still verifies.
  EXPECT_FALSE((*service)->IsSSLDisabled());
}

}  // namespace
}  // namespace monitoring::core
