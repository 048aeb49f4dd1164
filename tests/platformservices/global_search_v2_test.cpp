/*
 * Tests the global search client against a loopback server that records each request. Each test
 * builds a client on the server's URL with a bearer token and a curl transport, then calls Search
 * with options built by chaining setters. It then checks either the recorded request (method,
 * target, query, JSON body, headers) or the decoded reply. Failures are checked by error text, by
 * the unexpected-answer details and by the response kept on the error.
 */
#include "platformservices/globalsearchv2/global_search_v2.hpp"

#include <gtest/gtest.h>

#include "http/unexpected_answer.hpp"

#include "support/loopback_server.hpp"
#include "support/response_of.hpp"
#include "support/item_json.hpp"

namespace monitoring::platformservices::globalsearchv2 {
namespace {

using monitoring::testing::Answer;
using monitoring::testing::RecordingServer;
using monitoring::testing::SeenRequest;

class GlobalSearchTest : public ::testing::Test {
 protected:
  // Default answer for every test: a 200 with an empty items list, so tests that look only at the
  // request still get a decodable reply.
  GlobalSearchTest() { server.RespondAlways({200, R"({"items":[]})"}); }

  // A new client per call; construction failures are reported through EXPECT and give nullptr
  // rather than stopping the test.
  std::shared_ptr<GlobalSearchV2> Client(const std::string& token = "tok.en") {
    auto authenticator = core::NewBearerTokenAuthenticator(token);
    EXPECT_TRUE(authenticator.has_value());
    GlobalSearchV2Options clientOptions;
    clientOptions.URL = server.Url();
    clientOptions.Authenticator = *authenticator;
    clientOptions.Transport = std::make_shared<http::CurlTransport>();
  auto client = NewGlobalSearchV2(clientOptions);
    EXPECT_TRUE(client.has_value()) << (client ? "" : client.error().message);
    return client ? *client : nullptr;
  }
  // Replaces the responder, then searches with the fixed query "q" and all fields.
  Result<core::Reply<ScanResult>> SearchAnswering(const std::string& body) {
    server.RespondAlways({200, body});
    auto options = NewSearchOptions().SetQuery("q").SetFields({"*"});
    return Client()->Search(&options);
  }

  RecordingServer server;
};

TEST_F(GlobalSearchTest, QueryAndFieldsOnlyGiveTheBareSearchRequest) {
  struct Case {
    const char* name;
    std::string query;
    std::string body;
  } cases[] = {
      {"listing query", "service_name:ostrex-monitor AND region:*",
       "{\"fields\":[\"*\"],\"query\":\"service_name:ostrex-monitor AND region:*\"}\n"},
      {"quotes and HTML characters escaped as a Go encoder does", "name:\"a&b<c>\"",
       "{\"fields\":[\"*\"],\"query\":\"name:\\\"a\\u0026b\\u003cc\\u003e\\\"\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps every request across cases, so each case counts from where the previous one
    // left off and expects exactly one more.
    const std::size_t before = server.Requests().size();
    auto options = NewSearchOptions().SetQuery(c.query).SetFields({"*"});
    auto reply = Client("abc.def.ghi")->Search(&options);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const SeenRequest& r = requests.back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/v3/resources/search");  // no query string at all
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.Header("Authorization"), "Bearer abc.def.ghi");
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("User-Agent"), core::ClientLibraryHeader());
    // ClientHeaderNames lower-cases names and drops what the HTTP layer adds, so this set pins
    // that the client sends these four headers and no others.
    EXPECT_EQ(r.ClientHeaderNames(),
              (std::set<std::string>{"accept", "authorization", "content-type", "user-agent"}));
  }
}

TEST_F(GlobalSearchTest, EveryOptionGoesWhereItBelongs) {
  auto options = NewSearchOptions()
                     .SetQuery("q")
                     .SetFields({"name", "crn"})
                     .SetSearchCursor("cur")
                     .SetTransactionID("tx-1")
                     .SetAccountID("acc")
                     .SetLimit(1000)
                     .SetTimeout(30)
                     .SetSort({"name", "-region"})
                     .SetHeaders({{"X-Extra", "1"}});
  ASSERT_TRUE(Client()->Search(&options).has_value());
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const SeenRequest& r = requests[0];
  // Limit, timeout, account and sort go in the query string, in alphabetical order by name, with
  // the sort list joined by a comma that is percent-encoded as %2C.
  EXPECT_EQ(r.Query(), "account_id=acc&limit=1000&sort=name%2C-region&timeout=30");
  // The cursor travels in the body next to query and fields, while the transaction ID becomes a
  // transaction-id header and extra headers pass unchanged.
  EXPECT_EQ(r.body, "{\"fields\":[\"name\",\"crn\"],\"query\":\"q\",\"search_cursor\":\"cur\"}\n");
  EXPECT_EQ(r.Header("transaction-id"), "tx-1");
  EXPECT_EQ(r.Header("X-Extra"), "1");
}

// A null options pointer is refused with a fixed message, and no request reaches the server.
TEST_F(GlobalSearchTest, AbsentOptionsFailBeforeAnythingIsSent) {
  auto reply = Client()->Search(nullptr);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, "searchOptions cannot be nil");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(GlobalSearchTest, ScanResultShapes) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> cursor;
    std::optional<std::int64_t> limit;
    std::size_t items;
  } cases[] = {
      {"no items", R"({"items":[],"search_cursor":"c1","limit":10})", "c1", 10, 0},
      {"two items", R"({"items":[{"crn":"a"},{"crn":"b"}],"limit":2})", std::nullopt, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = SearchAnswering(c.body);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    ASSERT_TRUE(reply->result);
    // A missing search_cursor decodes to nullopt rather than an empty text; limit is kept as
    // given.
    EXPECT_EQ(reply->result->SearchCursor, c.cursor);
    EXPECT_EQ(reply->result->Limit, c.limit);
    EXPECT_EQ(reply->result->Items.size(), c.items);
    ASSERT_TRUE(reply->response);
    EXPECT_EQ(reply->response->StatusCode, 200);
  }
}

TEST_F(GlobalSearchTest, AnItemWithOnlyCrnHasNoAdditionalProperties) {
  auto reply = SearchAnswering(R"({"items":[{"crn":"crn:v1:only"}]})");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->result->Items.size(), 1u);
  const ResultItem& item = reply->result->Items[0];
  EXPECT_EQ(item.CRN, "crn:v1:only");
  EXPECT_EQ(item.GetProperty("doc"), nullptr);
  // crn is held in its own field and not repeated among the properties, which may be absent or
  // empty when nothing else came.
  EXPECT_EQ(item.GetProperty("crn"), nullptr);
  EXPECT_TRUE(item.GetProperties() == nullptr || item.GetProperties()->empty());
  EXPECT_EQ(ItemJSON(item), nlohmann::json::parse(R"({"crn":"crn:v1:only"})"));
}

TEST_F(GlobalSearchTest, ItemPropertiesKeepNumbersNestingAndReencodeAsReceived) {
  const std::string item = R"({
    "crn": "crn:v1:x",
    "name": "prod",
    "count": 3,
    "ratio": 0.25,
    "big": 12345678901,
    "flag": false,
    "tags": ["a", 1, null],
    "doc": {"guid": "g-1", "parameters": {"default_receiver": true}, "nested": {"deep": [1.5, {"k": "v"}]}}
  })";
  auto reply = SearchAnswering("{\"items\":[" + item + "]}");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->result->Items.size(), 1u);
  const ResultItem& found = reply->result->Items[0];

  EXPECT_EQ(found.CRN, "crn:v1:x");
  EXPECT_EQ(found.GetProperty("crn"), nullptr);
  ASSERT_NE(found.GetProperty("count"), nullptr);
  // Every number, integral or not, is stored as a double: 3 becomes 3.0, and 12345678901, past the
  // 32-bit range, is still exact.
  EXPECT_TRUE(found.GetProperty("count")->is_number_float());  // generic numbers are doubles
  EXPECT_EQ(found.GetProperty("count")->get<double>(), 3.0);
  EXPECT_EQ(found.GetProperty("big")->get<double>(), 12345678901.0);
  const nlohmann::json* doc = found.GetProperty("doc");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->is_object());
  EXPECT_EQ((*doc)["parameters"]["default_receiver"], true);
  EXPECT_EQ((*doc)["nested"]["deep"][1]["k"], "v");

  // Numbers compare by value, so the re-encoded item equals the one received.
  EXPECT_EQ(ItemJSON(found), nlohmann::json::parse(item));
  // The same holds for the whole list: ItemsToJSON gives an array equal to the items as received.
  EXPECT_EQ(ItemsToJSON(reply->result->Items), nlohmann::json::parse("[" + item + "]"));
}

TEST_F(GlobalSearchTest, MalformedAnswersFailNamingTheProperty) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> mentions;
  } cases[] = {
      {"item crn not a text", R"({"items":[{"crn":5}]})", {"items", "globalsearchv2.ResultItem"}},
      {"items not a list", R"({"items":{"crn":"a"}})", {"items"}},
      {"limit not an integer", R"({"items":[],"limit":"ten"})", {"limit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = SearchAnswering(c.body);
    ASSERT_FALSE(reply.has_value());
    // Each expected word must appear in the error text; an item with a numeric crn is named both
    // by the items member and by the item type.
    for (const auto& word : c.mentions) EXPECT_NE(reply.error().message.find(word), std::string::npos) << word;
  }
}

// A 200 that is not a search answer must not read as "nothing found".
TEST_F(GlobalSearchTest, SuccessAnswersThatAreNoSearchResultFail) {
  // Each answer is a 200 whose body cannot be a search result: not JSON, empty, an object without
  // items or with null items, or an array.
  struct Case {
    const char* name;
    Answer answer;
    std::string reason;
  } cases[] = {
      {"HTML page", {200, "<html>captive portal</html>", "text/html"}, "the body is not JSON"},
      {"empty body", {200, "", "application/json"}, "EOF"},
      {"no items member", {200, R"({"search_cursor":"c1","limit":10})"}, "the answer has no \"items\" member"},
      {"null items", {200, R"({"items":null})"}, "the answer has no \"items\" member"},
      {"not an object", {200, "[]"}, "cannot unmarshal array into a raw object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.RespondAlways(c.answer);
    auto options = NewSearchOptions().SetQuery("q").SetFields({"*"});
    auto reply = Client()->Search(&options);
    ASSERT_FALSE(reply.has_value());
    // The error must carry the unexpected-answer details: the server's host, the status, the
    // content type sent and a reason text, with the empty body reported as EOF.
    const auto* answer = http::AsUnexpectedAnswer(reply.error());
    ASSERT_NE(answer, nullptr) << reply.error().message;
    EXPECT_EQ(answer->host, http::HostOf(server.Url()));
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->contentType, c.answer.contentType);
    EXPECT_EQ(answer->reason, c.reason);
    // The HTTP response also stays reachable from the error.
    ASSERT_NE(core::ResponseOf(reply.error()), nullptr);
  }
}

// A 400 with an errors list becomes an error whose text is the message of the entry, with the
// response and its status kept on the error.
TEST_F(GlobalSearchTest, ServiceErrorsCarryTheServiceTextAndTheResponse) {
  server.RespondAlways({400, R"({"errors":[{"message":"bad query syntax"}]})"});
  auto options = NewSearchOptions().SetQuery("(").SetFields({"*"});
  auto reply = Client()->Search(&options);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, "bad query syntax");
  auto response = core::ResponseOf(reply.error());
  ASSERT_TRUE(response);
  EXPECT_EQ(response->StatusCode, 400);
}

// The empty token may be refused when the authenticator is made or when the client is made; either
// way the message names BearerToken.
TEST(GlobalSearchConstruction, AnEmptyBearerTokenIsRefused) {
  auto authenticator = core::NewBearerTokenAuthenticator("");
  if (!authenticator) {
    EXPECT_NE(authenticator.error().message.find("BearerToken"), std::string::npos);
    return;
  }
  GlobalSearchV2Options clientOptions;
  clientOptions.Authenticator = *authenticator;
  clientOptions.Transport = std::make_shared<http::CurlTransport>();
  auto client = NewGlobalSearchV2(clientOptions);
  ASSERT_FALSE(client.has_value());
  EXPECT_NE(client.error().message.find("BearerToken"), std::string::npos);
}

}  // namespace
}  // namespace monitoring::platformservices::globalsearchv2
