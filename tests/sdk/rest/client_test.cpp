/*
 * Runs the REST client over a curl transport against a loopback HTTP server whose handlers,
 * registered in SetUp before Start, record the last request into Seen under its mutex. /status/N
 * answers with status N and an optional JSON body, /echo answers JSON followed by trailing text,
 * and /sized/N answers a JSON string of exactly N bytes. Each test builds a request and calls Do
 * with or without result and error targets. It then compares what the server saw, or how the
 * status and body became a value or an error.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "support/loopback_server.hpp"
#include "http/curl_transport.hpp"
#include "sdk/rest/client.hpp"

namespace monitoring::sdk::rest {
namespace {

// What the server saw of the last request.
struct Seen {
  // Handlers run on the server's threads, so every field is written and read under this mutex.
  std::mutex mutex;
  std::string method, target, body, accept, contentType, custom;
};

class RestClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.Server();
    s.Get("/status/(\\d+)", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // The path's digits become the status, and a body query parameter, when present, becomes a
      // JSON answer.
      res.status = std::stoi(req.matches[1]);
      if (req.has_param("body")) res.set_content(req.get_param_value("body"), "application/json");
    });
    s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // Text follows the JSON value, so decoding into a target must stop after the first value,
      // while a byte sink keeps everything.
      res.set_content(R"({"ok":true} trailing)", "application/json");
    });
    s.Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      // A JSON text of exactly the asked size: a string padded with blanks.
      const std::size_t size = std::stoul(req.matches[1]);
      // For example /sized/5 answers xxx between two quotes, five bytes in all.
      std::string body = "\"" + std::string(size - 2, 'x') + "\"";
      res.set_content(body, "application/json");
    });
    server_.Start();
  }

  void record(const httplib::Request& req) {
    std::lock_guard lock(seen_.mutex);
    seen_.method = req.method;
    seen_.target = req.target;
    seen_.body = req.body;
    // A header the request lacks is recorded as an empty string.
    seen_.accept = req.get_header_value("Accept");
    seen_.contentType = req.get_header_value("Content-Type");
    seen_.custom = req.get_header_value("X-Custom");
  }

  std::string url(const std::string& path) { return server_.Url(path); }

  monitoring::testing::LoopbackServer server_;
  Seen seen_;
};

TEST_F(RestClientTest, DefaultsAcceptAndContentTypeButKeepTheRequestsOwn) {
  struct Case {
    const char* name;
    std::function<Request()> make;
    std::string accept, contentType, custom;
  };
  // A bare POST gets JSON for both Accept and Content-Type; form fields bring their own content
  // type; headers set on the request win over both the JSON default and the client's X-Custom
  // default.
  const Case cases[] = {
      {"bare request gets JSON defaults", [&] { return PostRequest(url("/echo")); }, "application/json",
       "application/json", "default"},
      {"form content type survives", [&] { return PostRequest(url("/echo")).Field("a", "1"); }, "application/json",
       "application/x-www-form-urlencoded", "default"},
      {"request headers win over defaults",
       [&] { return PostRequest(url("/echo")).Set("Accept", "text/plain").Set("X-Custom", "mine"); }, "text/plain",
       "application/json", "mine"},
  };
  Client client = NewClient(std::make_shared<http::CurlTransport>());
  // A client-wide default header, sent unless the request sets its own.
  client.DefaultHeader["X-Custom"] = {"default"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = c.make();
    auto response = client.Do(request);
    ASSERT_TRUE(response) << response.error().message;
    // Do has returned, so the handler has already recorded this request.
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.accept, c.accept);
    EXPECT_EQ(seen_.contentType, c.contentType);
    EXPECT_EQ(seen_.custom, c.custom);
  }
}

TEST_F(RestClientTest, QueryIsSentMergedAndSorted) {
  // The URL's a=1 stays first, a=3 follows it, and the keys are sorted, giving a=1&a=3&b=2.
  auto request = GetRequest(url("/status/200?a=1")).Query("b", "2").Query("a", "3");
  ASSERT_TRUE(NewClient(std::make_shared<http::CurlTransport>()).Do(request));
  std::lock_guard lock(seen_.mutex);
  EXPECT_EQ(seen_.target, "/status/200?a=1&a=3&b=2");
}

TEST_F(RestClientTest, StatusAndBodyGiveValueOrError) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool withResult, withErrorTarget;
    std::optional<ErrorKind> wantKind;  // none: success
    std::string wantText;
  };
  // A non-2xx status becomes an HttpStatus error carrying the status and body, unless an error
  // target is given, which takes a JSON body and leaves the call successful; an empty or blank
  // body cannot fill a result target, and a body is decoded only when a target asks for it.
  const Case cases[] = {
      {"404 with empty body", 404, "", true, true, ErrorKind::HttpStatus,
       "Error response from server. Status code: 404; message: "},
      {"500 with text body", 500, "boom", true, true, ErrorKind::HttpStatus,
       "Error response from server. Status code: 500; message: boom"},
      {"500 JSON body decoded into the error target", 500, R"({"code":"x"})", true, true, std::nullopt, ""},
      {"500 JSON body without error target", 500, R"({"code":"x"})", true, false, ErrorKind::HttpStatus,
       R"(Error response from server. Status code: 500; message: {"code":"x"})"},
      {"204 into a result target", 204, "", true, false, ErrorKind::EmptyResponseBody, "empty response body"},
      {"204 without a result target", 204, "", false, false, std::nullopt, ""},
      {"200 whitespace body into a target", 200, "  \n", true, false, ErrorKind::EmptyResponseBody,
       "empty response body"},
      {"200 broken JSON", 200, "{nope", true, false, ErrorKind::Decode, ""},
      {"200 broken JSON without target is not read", 200, "{nope", false, false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/status/" + std::to_string(c.status);
    auto request = GetRequest(url(path));
    // An empty body is not sent as a parameter, so the server answers with no content.
    if (!c.body.empty()) request.Query("body", c.body);
    nlohmann::json result, errorDoc;
    ResultTarget target;
    if (c.withResult) target = IntoJson(result);
    // A default-constructed JsonDecoder gives no error target.
    auto response = NewClient(std::make_shared<http::CurlTransport>()).Do(request, target, c.withErrorTarget ? IntoJson(errorDoc) : JsonDecoder{});
    if (!c.wantKind) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->statusCode, c.status);
      if (c.status == 500) {
        EXPECT_EQ(errorDoc, nlohmann::json::parse(c.body));
      }
      continue;
    }
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, *c.wantKind);
    if (!c.wantText.empty()) {
      EXPECT_EQ(response.error().message, c.wantText);
    }
    if (*c.wantKind == ErrorKind::HttpStatus) {
      // The error's payload keeps the status code and the raw body text.
      const auto* payload = AsErrorResponse(response.error());
      ASSERT_NE(payload, nullptr);
      EXPECT_EQ(payload->StatusCode, c.status);
      EXPECT_EQ(payload->Message, c.body);
    }
  }
}

TEST_F(RestClientTest, SuccessBodyDecodesFirstValueOrCopiesIntoAByteSink) {
  auto request = PostRequest(url("/echo")).Body(std::string("payload"));
  nlohmann::json result;
  // IntoJson takes the first JSON value and ignores the trailing text.
  ASSERT_TRUE(NewClient(std::make_shared<http::CurlTransport>()).Do(request, IntoJson(result)));
  EXPECT_EQ(result, (nlohmann::json{{"ok", true}}));
  {
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.method, "POST");
    EXPECT_EQ(seen_.body, "payload");
  }
  std::ostringstream sink;
  auto again = PostRequest(url("/echo"));
  // A stream as target receives the body as raw bytes, trailing text included.
  ASSERT_TRUE(NewClient(std::make_shared<http::CurlTransport>()).Do(again, &sink));
  EXPECT_EQ(sink.str(), R"({"ok":true} trailing)");
}

TEST_F(RestClientTest, DecoderRefusalIsReturned) {
  auto request = PostRequest(url("/echo"));
  // A decoder that fails turns the whole call into its error, message unchanged.
  JsonDecoder refuse = [](const nlohmann::json&) -> Status { return Fail("does not fit", ErrorKind::Decode); };
  auto response = NewClient(std::make_shared<http::CurlTransport>()).Do(request, refuse);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, "does not fit");
}

TEST(RestClientTransport, TransportFailureIsReturnedWithoutResponse) {
  monitoring::testing::SilentServer silent;
  Client client = NewClient(std::make_shared<http::CurlTransport>());
  // The client's transport is swapped for one with a one-second overall timeout; the silent server
  // never answers, so Do must fail with Timeout well before ten seconds.
  client.HTTPClient = std::make_shared<http::CurlTransport>(http::TransportOptions{.overallTimeout = std::chrono::seconds(1)});
  auto request = GetRequest(silent.Url("/never"));
  auto started = std::chrono::steady_clock::now();
  auto response = client.Do(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, ErrorKind::Timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// A token answer is a few kilobytes: whatever the process's limit for the
// platform's listings, a token client keeps at most 1 MiB of an answer.
TEST_F(RestClientTest, ATokenClientKeepsAtMostOneMebibyte) {
  // The sized route pads a JSON string to the exact byte count, so at kMaxTokenAnswerBytes the
  // answer decodes to a string two bytes shorter, and one byte more stops the transfer; the
  // message shows that limit is 1048576 bytes.
  struct Case {
    const char* name;
    std::size_t size;
    bool read;
  } cases[] = {
      {"exactly the limit", kMaxTokenAnswerBytes, true},
      {"one byte more", kMaxTokenAnswerBytes + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = GetRequest(url("/sized/" + std::to_string(c.size)));
    nlohmann::json value;
    auto response = NewClient(std::make_shared<http::CurlTransport>()).Do(request, IntoJson(value));
    ASSERT_EQ(response.has_value(), c.read) << (response ? "" : response.error().message);
    if (c.read) {
      EXPECT_EQ(value.get<std::string>().size(), c.size - 2);
    } else {
      EXPECT_EQ(http::CauseOf(response.error()), http::FailureCause::ResponseTooLarge);
      // A fixed limit: the setting of the listings' limit would not change it.
      EXPECT_NE(response.error().message.find("larger than the limit of 1048576 bytes; the transfer was stopped"),
                std::string::npos)
          << response.error().message;
    }
  }
  // A smaller limit of the transport (the user's setting) holds for token answers too.
  auto request = GetRequest(url("/sized/1001"));
  // With the transport's own limit at 1000 bytes, a 1001-byte answer is refused, and the message
  // names the environment variable behind that limit.
  auto response =
      NewClient(std::make_shared<http::CurlTransport>(http::TransportOptions{.maxResponseBytes = 1000})).Do(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(http::CauseOf(response.error()), http::FailureCause::ResponseTooLarge);
  EXPECT_NE(response.error().message.find("limit of 1000 bytes (MONITORING_MAX_RESPONSE_BYTES)"), std::string::npos)
      << response.error().message;
}

}  // namespace
}  // namespace monitoring::sdk::rest
