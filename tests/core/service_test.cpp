#include <gtest/gtest.h>

#include "core/core.hpp"
#include "support/loopback_server.hpp"
#include "support/response_of.hpp"

namespace monitoring::core {
namespace {

using monitoring::testing::LoopbackServer;
using monitoring::testing::SelfSignedCertificate;

std::shared_ptr<BaseService> MustService(const std::string& url, CoreLine line = CoreLine::OneLogNoDumps) {
  auto service = NewBaseService({url, std::make_shared<BearerTokenAuthenticator>("token-1"), std::make_shared<http::CurlTransport>(), false, line});
  EXPECT_TRUE(service.has_value());
  return service.value_or(nullptr);
}

TEST(BaseServiceConstruction, ChecksUrlAuthenticatorAndTransport) {
  const std::string invalidURL =
      "The URL property is invalid. Please remove any surrounding {, }, or \" characters.";
  struct Case {
    const char* name;
    std::string url;
    std::shared_ptr<Authenticator> authenticator;
    std::string error;  // empty: construction succeeds
  } cases[] = {
      {"plain URL", "https://example.localhost", std::make_shared<BearerTokenAuthenticator>("t"), ""},
      {"empty URL accepted", "", std::make_shared<BearerTokenAuthenticator>("t"), ""},
      {"leading brace", "{https://example.localhost", std::make_shared<BearerTokenAuthenticator>("t"), invalidURL},
      {"trailing brace", "https://example.localhost}", std::make_shared<BearerTokenAuthenticator>("t"), invalidURL},
      {"quoted", "\"https://example.localhost\"", std::make_shared<BearerTokenAuthenticator>("t"), invalidURL},
      {"no authenticator", "https://example.localhost", nullptr,
       "Authentication information was not properly configured."},
      {"empty bearer token", "https://example.localhost", std::make_shared<BearerTokenAuthenticator>(""),
       "The BearerToken property is required but was not specified."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto service = NewBaseService({c.url, c.authenticator, std::make_shared<http::CurlTransport>()});
    if (c.error.empty()) {
      ASSERT_TRUE(service.has_value()) << service.error().message;
      EXPECT_EQ((*service)->GetServiceURL(), c.url);
      EXPECT_TRUE((*service)->UserAgent.starts_with("corvan-cpp-sdk-core-4.10.0 (arch="));
    } else {
      ASSERT_FALSE(service.has_value());
      EXPECT_EQ(service.error().message, c.error);
    }
  }
  // Every service is handed what it sends over; none is made up for it.
  auto none = NewBaseService({"https://example.localhost", std::make_shared<BearerTokenAuthenticator>("t"), nullptr});
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "the service was given no transport");
}

TEST(RequestBuilderUrl, JoinsBaseAndPathWithOneSlashAndEscapesParameters) {
  struct Case {
    const char* name;
    std::string base, path;
    std::map<std::string, std::string> params;
    std::string url;    // expected on success
    std::string error;  // expected failure text
  } cases[] = {
      {"both slashes", "https://h.localhost/v2/", "/groups", {}, "https://h.localhost/v2/groups", ""},
      {"no slashes", "https://h.localhost/v2", "groups", {}, "https://h.localhost/v2/groups", ""},
      {"one slash", "https://h.localhost", "/groups", {}, "https://h.localhost/groups", ""},
      {"empty path", "https://h.localhost/x", "", {}, "https://h.localhost/x", ""},
      {"slash in parameter", "https://h.localhost", "/v2/resource_instances/{id}", {{"id", "a/b c?"}},
       "https://h.localhost/v2/resource_instances/a%2Fb%20c%3F", ""},
      {"parameter used twice", "https://h.localhost", "/{id}/x/{id}", {{"id", "7"}}, "https://h.localhost/7/x/7", ""},
      {"empty parameter", "https://h.localhost", "/v2/{id}", {{"id", ""}}, "", "path parameter 'id' is empty"},
      {"empty service URL", "", "/x", {}, "", "service URL is empty"},
      // The URL is a setting: quoted visible, as Go's %q would.
      {"control character", "https://h.localhost/\x01", "x", {}, "",
       "error parsing service URL: parse \"https://h.localhost/\\x01/x\": net/url: invalid control character in URL"},
      {"escape sequence", "https://h.localhost/\x1b]0;PWNED\x07", "x", {}, "",
       "error parsing service URL: parse \"https://h.localhost/\\x1b]0;PWNED\\x07/x\": net/url: invalid control "
       "character in URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestBuilder builder("GET");
    auto resolved = builder.ResolveRequestURL(c.base, c.path, c.params);
    if (!c.error.empty()) {
      ASSERT_FALSE(resolved.has_value());
      EXPECT_EQ(resolved.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
    auto built = builder.Build();
    ASSERT_TRUE(built.has_value()) << built.error().message;
    EXPECT_EQ(built->request.url, c.url);
  }
}

TEST(RequestBuilderUrl, EmptyServiceUrlFailsWhenTheFirstRequestIsBuilt) {
  auto service = MustService("");
  auto sent = Operation(*service, http::Context::Background(), "GET", "/x").Send();
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().message, "service URL is empty");
}

TEST(RequestBuilderBody, JsonAndGzipBodies) {
  RequestBuilder json("POST");
  ASSERT_TRUE(json.ResolveRequestURL("https://h.localhost", "/x").has_value());
  ASSERT_TRUE(json.SetBodyContentJSON({{"z", "<&>"}, {"a", 1}}).has_value());
  EXPECT_EQ(*json.Build()->request.body, "{\"a\":1,\"z\":\"\\u003c\\u0026\\u003e\"}\n");

  RequestBuilder gzip("POST");
  ASSERT_TRUE(gzip.ResolveRequestURL("https://h.localhost", "/x").has_value());
  gzip.EnableGzipCompression = true;
  gzip.Body = std::string(1000, 'a');
  auto compressed = gzip.Build();
  ASSERT_TRUE(compressed.has_value());
  EXPECT_EQ(http::HeaderValues(compressed->request.headers, "Content-Encoding"), std::vector<std::string>{"gzip"});
  EXPECT_LT(compressed->request.body->size(), 100u);
  EXPECT_EQ(static_cast<unsigned char>((*compressed->request.body)[0]), 0x1f);
}

// A server that answers each path with a fixed status, content type and body.
class ServiceResponseTest : public ::testing::Test {
 protected:
  struct Answer {
    int status;
    std::string contentType, body;
  };
  void SetUp() override {
    const std::map<std::string, Answer> answers = {
        {"/ok", {200, "application/json", R"({"name":"n"} trailing)"}},
        {"/ok-empty", {200, "application/json", ""}},
        {"/ok-text", {200, "text/plain", "hello"}},
        {"/not-found", {404, "application/json", R"({"message":"M"})"}},
        {"/errors", {401, "application/json", R"({"errors":[{"message":"A"},{"message":"B"}]})"}},
        {"/error-number", {400, "application/json", R"({"error":5,"message":"M"})"}},
        {"/error-text", {400, "application/json; charset=utf-8", R"({"error":"E","message":"M"})"}},
        {"/error-message", {403, "application/json", R"({"errorMessage":"EM"})"}},
        {"/errors-empty", {409, "application/json", R"({"errors":[],"message":"fallback"})"}},
        {"/errors-no-message", {409, "application/json", R"({"errors":[{"code":"x"}],"message":"M"})"}},
        {"/no-key", {400, "application/json", R"({"code":1})"}},
        {"/percent", {400, "application/json", R"({"message":"100% done %s %d"})"}},
        {"/html", {500, "text/html", "<html>oops</html>"}},
        {"/unknown", {599, "", ""}},
        {"/json-array", {400, "application/json", "[1,2]"}},
    };
    for (const auto& [path, answer] : answers) {
      server.Server().Get(path, [answer, this](const httplib::Request& req, httplib::Response& res) {
        authorization = req.get_header_value("Authorization");
        userAgent = req.get_header_value("User-Agent");
        res.status = answer.status;
        if (!answer.contentType.empty()) res.set_content(answer.body, answer.contentType.c_str());
      });
    }
    server.Start();
    service = MustService(server.Url());
  }

  Result<std::shared_ptr<DetailedResponse>> Get(const std::string& path, ResultKind kind) {
    RequestBuilder builder("GET");
    EXPECT_TRUE(builder.ResolveRequestURL(service->GetServiceURL(), path).has_value());
    return service->Request(*builder.Build(), kind);
  }

  LoopbackServer server;
  std::shared_ptr<BaseService> service;
  std::string authorization, userAgent;
};

TEST_F(ServiceResponseTest, ErrorStatusTextsComeFromTheBodyInOrder) {
  struct Case {
    const char* path;
    std::string text;
    int status;
    bool hasMap;
    std::string raw;
  } cases[] = {
      {"/not-found", "M", 404, true, ""},
      {"/errors", "A", 401, true, ""},
      {"/error-number", "M", 400, true, ""},
      {"/error-text", "E", 400, true, ""},
      {"/error-message", "EM", 403, true, ""},
      {"/errors-empty", "fallback", 409, true, ""},
      {"/errors-no-message", "", 409, true, ""},
      {"/no-key", "400 Bad Request", 400, true, ""},
      {"/percent", "100% done %s %d", 400, true, ""},
      {"/html", "500 Internal Server Error", 500, false, "<html>oops</html>"},
      {"/unknown", "599", 599, false, ""},
      {"/json-array", "400 Bad Request", 400, false, "[1,2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = Get(c.path, ResultKind::RawObject);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.text);
    EXPECT_EQ(result.error().kind, ErrorKind::HttpStatus);
    auto response = ResponseOf(result.error());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->StatusCode, c.status);
    EXPECT_EQ(ResultAsMap(*response).has_value(), c.hasMap);
    EXPECT_EQ(response->RawResult, c.raw);
  }
  auto notFound = ResponseOf(Get("/not-found", ResultKind::RawObject).error());
  EXPECT_EQ(*ResultAsMap(*notFound), nlohmann::json({{"message", "M"}}));
}

// An error document past 1 MiB is not read into a document (many times its
// size in memory): the status line is the text, the body stays as it came.
TEST(ServiceErrorBodies, AnErrorDocumentPastOneMebibyteIsNotDecoded) {
  auto document = [](std::size_t size) {
    std::string body = R"({"message":"M","padding":[)";
    while (body.size() + 4 < size) body += "0,";
    body += "0]}";
    body.resize(size, ' ');
    return body;
  };
  LoopbackServer server;
  server.Server().Get("/sized/(\\d+)", [&document](const httplib::Request& req, httplib::Response& res) {
    res.status = 503;
    res.set_content(document(std::stoul(req.matches[1])), "application/json");
  });
  server.Start();
  auto service = MustService(server.Url());
  struct Case {
    const char* name;
    std::size_t size;
    std::string text;
  } cases[] = {
      {"exactly 1 MiB", 1 << 20, "M"},
      {"one byte more", (1 << 20) + 1, "503 Service Unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestBuilder builder("GET");
    ASSERT_TRUE(builder.ResolveRequestURL(server.Url(), "/sized/" + std::to_string(c.size)).has_value());
    auto result = service->Request(*builder.Build(), ResultKind::RawObject);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.text);
    auto response = ResponseOf(result.error());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(ResultAsMap(*response).has_value(), c.text == "M");
    EXPECT_EQ(response->RawResult.size(), c.text == "M" ? 0u : c.size);
  }
}

TEST_F(ServiceResponseTest, SuccessBodiesDecodeByTheirMediaType) {
  auto ok = Get("/ok", ResultKind::RawObject);
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(*ResultAsMap(**ok), nlohmann::json({{"name", "n"}}));
  EXPECT_EQ(authorization, "Bearer token-1");
  EXPECT_TRUE(userAgent.starts_with("corvan-cpp-sdk-core-4.10.0"));

  auto empty = Get("/ok-empty", ResultKind::RawObject);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message, "An error occurred while unmarshalling the response body: EOF");
  ASSERT_NE(ResponseOf(empty.error()), nullptr);
  EXPECT_EQ(ResponseOf(empty.error())->StatusCode, 200);

  auto text = Get("/ok-text", ResultKind::Text);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::any_cast<std::string>((*text)->Result), "hello");

  auto none = Get("/ok", ResultKind::None);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE((*none)->Result.has_value());
}

TEST_F(ServiceResponseTest, DefaultHeadersAreAddedPerValueUnderCanonicalNames) {
  std::vector<std::string> seen;
  server.Stop();
  LoopbackServer echo;
  echo.Server().Get("/h", [&seen](const httplib::Request& req, httplib::Response& res) {
    auto [from, to] = req.headers.equal_range("X-Extra");
    for (auto it = from; it != to; ++it) seen.push_back(it->second);
    res.status = 204;
  });
  echo.Start();
  auto local = MustService(echo.Url());
  local->SetDefaultHeaders({{"x-extra", {"a", "b"}}});
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ResolveRequestURL(local->GetServiceURL(), "/h").has_value());
  ASSERT_TRUE(local->Request(*builder.Build(), ResultKind::None).has_value());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(ServiceTls, CertificateFailureGivesTheSslAdviceThenTheTransportText) {
  SelfSignedCertificate certificate;
  LoopbackServer server(certificate);
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  server.Start();
  auto service = MustService(server.Url());
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ResolveRequestURL(service->GetServiceURL(), "/").has_value());
  auto result = service->Request(*builder.Build(), ResultKind::None);
  ASSERT_FALSE(result.has_value());
  const std::string prefix =
      "The connection failed because the SSL certificate is not valid. To use a self-signed certificate, disable "
      "verification of the server's SSL certificate by invoking the DisableSSLVerification() function on your "
      "service instance and/or use the DisableSSLVerification option of the authenticator.\n";
  EXPECT_TRUE(result.error().message.starts_with(prefix)) << result.error().message;
  EXPECT_GT(result.error().message.size(), prefix.size());
  EXPECT_EQ(ResponseOf(result.error()), nullptr);
}

TEST(MimeTypes, JsonAndJsonPatchRecognition) {
  struct Case {
    const char* type;
    bool json, patch;
  } cases[] = {
      {"application/json", true, false},
      {"Application/JSON; charset=utf-8", true, false},
      {"application/merge-patch+json", true, false},
      {"application/json-patch+json", false, true},
      {"application/jsonx", false, false},
      {"text/json", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsJSONMimeType(c.type), c.json);
    EXPECT_EQ(IsJSONPatchMimeType(c.type), c.patch);
  }
}

}  // namespace
}  // namespace monitoring::core
