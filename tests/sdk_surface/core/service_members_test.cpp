/*
 * Tests BaseService's setters, cloning and TLS switch, RequestBuilder's URL, query and body
 * building, and the text form of a DetailedResponse. MustService builds a service with a fixed
 * bearer token over a curl transport. Through EXPECT_TRUE it marks the test failed when
 * construction fails, though it still returns null in that case. The last test sends requests to a
 * loopback server with a self-signed certificate, showing that verification is on by default and
 * can be turned off.
 */
#include <gtest/gtest.h>

#include "core/core.hpp"
#include "support/loopback_server.hpp"

namespace monitoring::core {
namespace {

using monitoring::testing::LoopbackServer;
using monitoring::testing::SelfSignedCertificate;

std::shared_ptr<BaseService> MustService(const std::string& url, CoreLine line = CoreLine::OneLogNoDumps) {
  auto service = NewBaseService({url, std::make_shared<BearerTokenAuthenticator>("token-1"), std::make_shared<http::CurlTransport>(), false, line});
  EXPECT_TRUE(service.has_value());
  return service.value_or(nullptr);
}

// A bad URL leaves the old one in place. A clone takes its own URL but shares the same Client
// object. An empty user agent falls back to the default for the service's CoreLine.
TEST(BaseServiceConfiguration, SettersKeepOldValuesOnFailureAndCloneOwnsItsOptions) {
  auto service = MustService("https://a.localhost", CoreLine::SplitLogWithDumps);
  EXPECT_TRUE(service->UserAgent.starts_with("corvan-cpp-sdk-core-5.0.0 ("));
  EXPECT_FALSE(service->SetServiceURL("{bad}").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://a.localhost");
  auto clone = service->Clone();
  ASSERT_TRUE(clone->SetServiceURL("https://b.localhost").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://a.localhost");
  EXPECT_EQ(clone->Client, service->Client);

  EXPECT_FALSE(service->IsSSLDisabled());
  service->DisableSSLVerification();
  EXPECT_TRUE(service->IsSSLDisabled());

  service->SetUserAgent("custom/1");
  EXPECT_EQ(service->UserAgent, "custom/1");
  service->SetUserAgent("");
  EXPECT_EQ(service->UserAgent, DefaultUserAgent(CoreLine::SplitLogWithDumps));
}

// Each path parameter follows its segment, giving v1/a and then items/b, and is appended
// unescaped. An empty parameter fails, naming its index in the message.
TEST(RequestBuilderUrl, OlderSegmentFormAppendsParametersUnescaped) {
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ConstructHTTPURL("https://h.localhost", {"v1", "items"}, {"a", "b"}).has_value());
  EXPECT_EQ(builder.Build()->request.url, "https://h.localhost/v1/a/items/b");
  auto empty = RequestBuilder("GET").ConstructHTTPURL("https://h.localhost", {"v1"}, {""});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message, "path parameter '[0]' is empty");
}

// Keys come out sorted, and the m already in the URL stays ahead of the added m=2. A slice is
// joined with a comma, which is escaped as %2C, and a space becomes +.
TEST(RequestBuilderQuery, KeysSortedExistingQueryKeptFormEscaped) {
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ResolveRequestURL("https://h.localhost/x?m=0", "").has_value());
  builder.AddQuery("z", "last one").AddQuery("a", "1").AddQuerySlice("sort", {"name", "-date"}).AddQuery("m", "2");
  auto built = builder.Build();
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->request.url, "https://h.localhost/x?a=1&m=0&m=2&sort=name%2C-date&z=last+one");
}

// SetBodyContent fails when given no body at all. A url-encoded form is sorted by key and
// form-escaped. A multipart body writes a JSON part followed by a newline, and a stream part with
// its filename. A JSON value declared text/plain makes Build fail until that part is removed.
TEST(RequestBuilderBody, FormsAndOtherBodies) {
  RequestBuilder none("POST");
  auto missing = none.SetBodyContent("application/json", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "No body content provided");

  RequestBuilder form("POST");
  ASSERT_TRUE(form.ResolveRequestURL("https://h.localhost", "/x").has_value());
  form.AddHeader("Content-Type", "application/x-www-form-urlencoded");
  form.AddFormData("b", "", "", std::string("two words")).AddFormData("a", "", "", std::string("x&y"));
  // b was added before a but comes second, because the form is sorted by key; & is escaped as %26.
  EXPECT_EQ(*form.Build()->request.body, "a=x%26y&b=two+words");

  RequestBuilder multipart("POST");
  ASSERT_TRUE(multipart.ResolveRequestURL("https://h.localhost", "/x").has_value());
  multipart.AddFormData("meta", "", "application/json", nlohmann::json{{"k", "v"}});
  multipart.AddFormData("file", "", "text/plain", ByteStream{"raw bytes", "notes.txt"});
  multipart.AddFormData("bad", "", "text/plain", nlohmann::json{{"k", "v"}});
  auto failed = multipart.Build();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "Error: unable to determine the type of 'content' provided");
  // Form is a public map, so the failing part can be erased and Build run again on the same
  // builder.
  multipart.Form.erase("bad");
  auto built = multipart.Build();
  ASSERT_TRUE(built.has_value());
  const std::string& body = *built->request.body;
  EXPECT_NE(body.find("Content-Disposition: form-data; name=\"meta\"\r\nContent-Type: application/json\r\n\r\n"
                      "{\"k\":\"v\"}\n\r\n"),
            std::string::npos);
  EXPECT_NE(body.find("form-data; name=\"file\"; filename=\"notes.txt\"\r\nContent-Type: text/plain\r\n\r\nraw bytes"),
            std::string::npos);
  EXPECT_TRUE(http::HeaderGet(built->request.headers, "Content-Type").starts_with("multipart/form-data; boundary="));

}

// The text uses four-space indentation and a trailing newline, prints an absent Result as null,
// and writes RawResult in base64.
TEST(DetailedResponseText, IndentedByFourWithBase64RawResult) {
  DetailedResponse response;
  response.StatusCode = 500;
  response.Headers = {{"Content-Type", {"text/html"}}};
  response.RawResult = "<b>";
  EXPECT_EQ(response.String(),
            "{\n    \"StatusCode\": 500,\n    \"Headers\": {\n        \"Content-Type\": [\n            "
            "\"text/html\"\n        ]\n    },\n    \"Result\": null,\n    \"RawResult\": \"PGI+\"\n}\n");
}

TEST(ServiceTls, DisabledVerificationAcceptsASelfSignedCertificate) {
  SelfSignedCertificate certificate;
  LoopbackServer server(certificate);
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  server.Start();
  auto service = MustService(server.Url());
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ResolveRequestURL(service->GetServiceURL(), "/").has_value());
  // A new service verifies certificates, so the self-signed one makes the request fail.
  EXPECT_FALSE(service->Request(*builder.Build(), ResultKind::None).has_value());

  service->DisableSSLVerification();
  RequestBuilder again("GET");
  ASSERT_TRUE(again.ResolveRequestURL(service->GetServiceURL(), "/").has_value());
  EXPECT_TRUE(service->Request(*again.Build(), ResultKind::None).has_value());
}

}  // namespace
}  // namespace monitoring::core
