/*
 * Drives the sandbox server's fault injection. Each test posts faults to the admin "faults"
 * endpoint, sends requests those faults should match, and checks both the answer and that the
 * service answers normally once a fault is spent. SetUp starts the sandbox and fetches an access
 * token; groups() sends the authorised GET for /v2/resource_groups that most cases target. Other
 * tests cover the admin token check, recording credentials only as fingerprints, and the builders
 * for gzip bombs, raw bytes and endless pages.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "sandbox_fixture.hpp"
#include "server/crypto_text.hpp"
#include "server/hostile_answers.hpp"

#include <zlib.h>

namespace monitoring::sandbox {
namespace {

class FaultsTest : public SandboxFixture {
 protected:
  void SetUp() override {
    Start();
    token_ = AccessToken();
  }
  httplib::Result groups() {
    return Client()->Get("/v2/resource_groups", {{"Authorization", "Bearer " + token_}});
  }
  std::string token_;
};

// A fault with no "count" is used once, so each case expects the fault on the first request and
// 200 on the next. "close" and "truncate" leave the client without a whole answer, so res is
// false.
TEST_F(FaultsTest, FaultsAnswerAsAskedThenTheServiceAnswersAgain) {
  struct Case {
    const char* name;
    nlohmann::json fault;
    bool answered;  // false: the client sees a broken exchange
    int status;
    std::string body;
  } cases[] = {
      {"status and body", {{"action", "respond"}, {"status", 503}, {"body", {{"errors", {{{"message", "down"}}}}}}},
       true, 503, R"({"errors":[{"message":"down"}]})"},
      {"non-JSON body", {{"action", "non_json"}}, true, 200, "<html><body>Service temporarily unavailable</body></html>"},
      {"non-JSON with status", {{"action", "non_json"}, {"status", 502}, {"body", "Bad gateway"}}, true, 502,
       "Bad gateway"},
      {"closed connection", {{"action", "close"}}, false, 0, ""},
      {"truncated body", {{"action", "truncate"}}, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is added to every case, so the fault targets only /v2/resource_groups.
    nlohmann::json fault = c.fault;
    fault["path"] = "/v2/resource_groups";
    ASSERT_EQ(Admin("POST", "faults", fault)->status, 201);
    auto res = groups();
    if (c.answered) {
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, c.status);
      EXPECT_EQ(res->body, c.body);
    } else {
      EXPECT_FALSE(res) << "the client got a whole answer: " << res->status;
    }
    auto after = groups();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << "a fault of count 1 hit twice";
  }
}

// A fault with only a status and headers answers with exactly those. Header values must be
// strings, so the number 1 is refused with 400.
TEST_F(FaultsTest, AFaultAnswerCarriesTheHeadersAskedFor) {
  ASSERT_EQ(Admin("POST", "faults",
                  {{"path", "/v2/resource_groups"}, {"status", 503}, {"headers", {{"Retry-After", "1"}}}})
                ->status,
            201);
  auto res = groups();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(res->get_header_value("Retry-After"), "1");
  EXPECT_EQ(Admin("POST", "faults", {{"path", "/x"}, {"headers", {{"Retry-After", 1}}}})->status, 400)
      << "header values are texts";
}

// A fault can repeat the request's own secrets, as a careless service does.
TEST_F(FaultsTest, AFaultAnswerCanRepeatTheRequestsBearerAndBody) {
  // Several faults can be posted at once under "faults". {{request.bearer}} and {{request.body}}
  // are replaced in headers, body and location by the request's token and raw body at every place
  // they appear. For example, a GET with no body gives "body []", and "q=1" shows up as "&b=q=1".
  ASSERT_EQ(Admin("POST", "faults",
                  {{"faults",
                    {{{"path", "/v2/resource_groups"},
                      {"status", 400},
                      {"headers", {{"X-Echo", "b={{request.bearer}}"}}},
                      {"body", "bearer {{request.bearer}} and {{request.bearer}}, body [{{request.body}}]"}},
                     {{"path", "/v3/resources/search"},
                      {"action", "redirect"},
                      {"location", "https://elsewhere.example/?t={{request.bearer}}&b={{request.body}}"}}}}})
                ->status,
            201);
  auto res = groups();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body, "bearer " + token_ + " and " + token_ + ", body []");
  EXPECT_EQ(res->get_header_value("X-Echo"), "b=" + token_);
  // This search matches the redirect fault, which answers 307 with the filled-in Location.
  auto redirected = Client()->Post("/v3/resources/search", {{"Authorization", "Bearer " + token_}}, "q=1", "text/plain");
  ASSERT_TRUE(redirected);
  EXPECT_EQ(redirected->status, 307);
  EXPECT_EQ(redirected->get_header_value("Location"), "https://elsewhere.example/?t=" + token_ + "&b=q=1");
}

// The first fault matches any request to eu-de.localhost; the second matches only GETs under /v2/,
// twice. So groups() gives 429, us-south alerts 200, eu-de alerts 500, groups() 429 again, then
// 200 once both faults are spent.
TEST_F(FaultsTest, FaultsMatchMethodPathHostAndCount) {
  ASSERT_EQ(Admin("POST", "faults",
                  {{"faults",
                    {{{"host", "eu-de.localhost"}, {"status", 500}, {"body", R"({"error":"Internal Server Error"})"}},
                     {{"method", "GET"}, {"path", "/v2/*"}, {"status", 429}, {"count", 2}}}}})
                ->status,
            201);
  EXPECT_EQ(groups()->status, 429);
  httplib::Headers alert_headers = {{"Authorization", "Bearer " + token_}, {"CorvanInstanceID", kProdGuid}};
  EXPECT_EQ(Client("us-south.localhost")->Get("/api/alerts", alert_headers)->status, 200);
  EXPECT_EQ(Client("eu-de.localhost")->Get("/api/alerts", alert_headers)->status, 500);
  EXPECT_EQ(groups()->status, 429);
  EXPECT_EQ(groups()->status, 200);

  // Count -1 keeps the fault in force until DELETE clears all faults.
  ASSERT_EQ(Admin("POST", "faults", {{"path", "/v2/resource_groups"}, {"count", -1}, {"status", 500}})->status, 201);
  EXPECT_EQ(groups()->status, 500);
  EXPECT_EQ(groups()->status, 500);
  ASSERT_EQ(Admin("DELETE", "faults")->status, 200);
  EXPECT_EQ(groups()->status, 200);

  // An unknown action, status 99, count 0 and a non-numeric delay_ms are each refused with 400.
  for (const nlohmann::json& bad : {nlohmann::json{{"action", "explode"}}, nlohmann::json{{"status", 99}},
                                    nlohmann::json{{"count", 0}}, nlohmann::json{{"delay_ms", "soon"}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_EQ(Admin("POST", "faults", bad)->status, 400);
  }
}

// A delay fault still lets the real answer through: 200 with three resource groups, no sooner than
// 300 ms after sending.
TEST_F(FaultsTest, DelayedAnswerArrivesAfterTheDelay) {
  ASSERT_EQ(Admin("POST", "faults", {{"action", "delay"}, {"delay_ms", 300}, {"path", "/v2/resource_groups"}})->status,
            201);
  auto start = std::chrono::steady_clock::now();
  auto res = groups();
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(Body(res)["resources"].size(), 3u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

// No header, the user's token, and the admin token with one extra character all get 401, both for
// reading requests and for adding faults.
TEST_F(FaultsTest, AdminEndpointNeedsTheAdminToken) {
  for (const std::string& header : {std::string(), "Bearer " + token_, "Bearer " + server_->AdminToken() + "x"}) {
    SCOPED_TRACE(header);
    httplib::Headers headers;
    if (!header.empty()) headers.emplace("Authorization", header);
    EXPECT_EQ(Client()->Get("/sandbox/admin/requests", headers)->status, 401);
    EXPECT_EQ(Client()->Post("/sandbox/admin/faults", headers, R"({"status":500})", "application/json")->status, 401);
  }
  // A 200 here shows that none of the refused POSTs added a fault.
  EXPECT_EQ(groups()->status, 200) << "a refused admin call added a fault";
}

// After the log is cleared, the login and one search are its only two entries. The API key in the
// login form and the bearer token appear only as Fingerprint values, and the raw token appears
// nowhere in the admin answer.
TEST_F(FaultsTest, RecordsRequestsWithCredentialsOnlyAsFingerprints) {
  ASSERT_EQ(Admin("DELETE", "requests")->status, 200);
  auto login = Login();
  ASSERT_EQ(Search(token_, {{"query", "region:us-south"}}, "?limit=2")->status, 200);
  auto requests = Body(Admin("GET", "requests"))["requests"];
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["path"], "/identity/token");
  EXPECT_EQ(requests[0]["status"], 200);
  std::string form = requests[0]["body"];
  EXPECT_NE(form.find("apikey=" + Fingerprint(kDemoKey)), std::string::npos) << form;
  EXPECT_EQ(form.find(kDemoKey), std::string::npos);
  EXPECT_EQ(requests[1]["method"], "POST");
  EXPECT_EQ(requests[1]["path"], "/v3/resources/search");
  EXPECT_EQ(requests[1]["query"]["limit"], "2");
  EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer " + Fingerprint(token_));
  EXPECT_EQ(nlohmann::json::parse(requests[1]["body"].get<std::string>())["query"], "region:us-south");
  EXPECT_EQ(Admin("GET", "requests")->body.find(token_), std::string::npos);
}

}  // namespace
}  // namespace monitoring::sandbox

namespace monitoring::sandbox {
namespace {

// For sizes 0, 1000 and 5 MiB plus 123, the compressed text must stay under size/100 + 2048 bytes
// (54478 for 5243003) and inflate to exactly size characters.
TEST(HostileAnswers, GzipBombIsAValidGzipMemberOfTheAskedSize) {
  for (std::int64_t size : {std::int64_t{0}, std::int64_t{1000}, (std::int64_t{5} << 20) + 123}) {
    SCOPED_TRACE(size);
    const std::string bomb = GzipBomb(size);
    EXPECT_LT(bomb.size(), static_cast<std::size_t>(size / 100 + 2048));
    z_stream z{};
    // Window bits 15 + 16 make zlib accept only a gzip wrapper, so its header and trailer are
    // checked too.
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bomb.data()));
    z.avail_in = static_cast<uInt>(bomb.size());
    std::string out(64 * 1024, '\0');
    std::int64_t total = 0;
    bool allZeros = true;
    int rc = Z_OK;
    // Inflation runs in 64 KiB pieces until inflate stops returning Z_OK; only Z_STREAM_END means
    // the stream ended with a matching trailer.
    while (rc == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      const std::size_t got = out.size() - z.avail_out;
      total += static_cast<std::int64_t>(got);
      // If find_first_not_of('0') lands at or past got, every byte written this round is the
      // character '0'; a round that writes nothing passes.
      allZeros = allZeros && out.find_first_not_of('0') >= got;
    }
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END) << "the trailer's CRC or length does not match";
    EXPECT_EQ(total, size);
    EXPECT_TRUE(allZeros);
  }
}

// \x followed by two hex digits, in either letter case, becomes that byte, including 0. An escape
// with fewer digits or non-hex digits stays exactly as written.
TEST(HostileAnswers, RawBytesTurnsHexEscapesIntoBytes) {
  EXPECT_EQ(RawBytes(R"(a\xff\x1B\x00z)"), std::string("a\xff\x1b\0z", 5));
  EXPECT_EQ(RawBytes(R"(\x4 \xZZ \x)"), R"(\x4 \xZZ \x)");
  // EndlessPage fills a page of the asked size with a different search_cursor on each call, so
  // cursor paging never reaches an end.
  auto page = EndlessPage(3);
  EXPECT_EQ(page["items"].size(), 3u);
  EXPECT_EQ(page["limit"], 3);
  EXPECT_NE(page["search_cursor"], EndlessPage(3)["search_cursor"]);
}

}  // namespace
}  // namespace monitoring::sandbox
