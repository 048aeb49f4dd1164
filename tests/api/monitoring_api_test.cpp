/*
 * Runs the monitoring API calls against a local recording server: resource searches with paging,
 * listing resource groups, receiver updates and read-backs on the resource controller, and the
 * regional alert API over TLS. Each fixture points one platform setting at the server and hands
 * the platform a fixed access token whose reads are counted. Tests compare the method, target,
 * body and headers the server recorded, and the error texts or categories the calls return for
 * malformed, refused or failing answers. Counts of requests are taken against a snapshot, because
 * one fixture's server keeps the requests of every case run in that test.
 */
#include "api/monitoring_api.hpp"
#include "http/curl_transport.hpp"
#include "http/unexpected_answer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "api/platform_settings.hpp"
#include "api/region_certificate.hpp"
#include "support/fixed_access_token.hpp"
#include "support/loopback_server.hpp"
#include "support/item_json.hpp"

namespace monitoring::api {
namespace {

using monitoring::testing::Answer;
using monitoring::test_support::FixedAccessToken;
using monitoring::testing::NamedCertificate;
using monitoring::testing::RecordingServer;
using monitoring::testing::DefaultsWith;
using monitoring::testing::SeenRequest;

// A fixed token in three dot-separated parts. Every request is expected to carry it once, after
// "Bearer ".
constexpr const char* kJWT = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.c2ln";

// The alerts GetAllAlerts visits, as a list (present, maybe empty, on success).
Result<models::Alerts> listAlerts(Platform& platform, const std::string& region, const std::string& guid,
                                  const std::map<std::string, std::vector<std::string>>& params, std::ostream& out) {
  // Starts as a present, empty list, so a call that visits no alert still returns a list, and "no
  // alerts" stays distinct from a missing list.
  models::Alerts alerts{std::vector<models::Alert>{}};
  // The first callback appends each visited alert. Whenever the second is called, everything
  // gathered so far is dropped, and only alerts visited afterwards are returned.
  auto listed = GetAllAlerts(
      platform, region, guid, params, out, [&](const models::Alert& alert) { alerts.alerts->push_back(alert); },
      [&] { alerts.alerts->clear(); });
  // On failure the gathered alerts are thrown away and the call's error is passed on unchanged.
  if (!listed) return Fail(listed.error());
  return alerts;
}

// The exact body a search request must carry: all fields, the query as a JSON string, the cursor
// only when non-empty, and a closing newline. SearchBody(q, "c1") gives
// {"fields":["*"],"query":q,"search_cursor":"c1"} then "\n".
std::string SearchBody(const std::string& queryJSON, const std::string& cursor = "") {
  std::string body = "{\"fields\":[\"*\"],\"query\":" + queryJSON;
  if (!cursor.empty()) body += ",\"search_cursor\":\"" + cursor + "\"";
  return body + "}\n";
}

// A page of `count` items named <prefix>1..<prefix>count.
std::string Page(const std::string& prefix, int count, int limit, const std::string& cursor) {
  std::string items;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) items += ",";
    items += R"({"crn":"crn:)" + prefix + std::to_string(i) + R"(","name":")" + prefix + std::to_string(i) + "\"}";
  }
  // The limit is always written, the cursor only when non-empty. Page("a", 2, 2, "c1") holds
  // crn:a1/a1 and crn:a2/a2 with limit 2 and cursor c1, so it is a full page.
  std::string page = "{\"items\":[" + items + "],\"limit\":" + std::to_string(limit);
  if (!cursor.empty()) page += ",\"search_cursor\":\"" + cursor + "\"";
  return page + "}";
}

std::vector<std::string> Names(const ScanResult& result) {
  std::vector<std::string> names;
  for (const auto& item : result.Items) {
    const nlohmann::json* name = item.GetProperty("name");
    // A missing or non-text name shows as "?", so a comparison still lines up by position.
    names.push_back(name && name->is_string() ? name->get<std::string>() : "?");
  }
  return names;
}

// The global search URL points at the recording server. Until a test sets other answers, every
// request gets an empty item list, so a one-request call succeeds.
class SearchCallsTest : public ::testing::Test {
 protected:
  SearchCallsTest() { server.RespondAlways({200, R"({"items":[]})"}); }

  RecordingServer server;
  FixedAccessToken tokens{kJWT};
  // Declared after server and tokens, so both already exist when the platform is built from the
  // server's URL and the token source.
  api::Platform platform{DefaultsWith(&PlatformSettings::GlobalSearchURL, server.Url()), tokens};
};

TEST_F(SearchCallsTest, QueriesGoOutCharacterForCharacterAsTheUser) {
  using Call = std::function<Result<core::Reply<ScanResult>>(api::Platform&)>;
  // SI listings add region and resource group terms, and SIPlatform leaves the group term out. A
  // lookup by name puts a blank after "region:" and quotes the name, escaping any quote inside it
  // so the phrase cannot end early.
  struct Case {
    const char* name;
    Call call;
    std::string body;
  } cases[] = {
      {"SI in a region over all groups",
       [](auto& c) { return GetAllServiceInstances(c, {"SI", "all", "us-south", "*"}); },
       SearchBody(R"("service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:*")")},
      {"SI in all regions of one group",
       [](auto& c) { return GetAllServiceInstances(c, {"SI", "all", "all", "rg-1"}); },
       SearchBody(R"("service_name:ostrex-monitor AND region:* AND doc.resource_group_id:rg-1")")},
      {"SIPlatform ignores the group",
       [](auto& c) { return GetAllServiceInstances(c, {"SIPlatform", "all", "eu-gb", "rg-1"}); },
       SearchBody(R"("service_name:ostrex-monitor AND region:eu-gb")")},
      {"by name, with the blank after region:",
       [](auto& c) { return GetServiceInstanceByName(c, "prod", "us-south"); },
       SearchBody(R"j("(service_name:ostrex-monitor AND region: us-south AND name:\"prod\")")j")},
      {"by name, a quote in the name cannot end the phrase",
       [](auto& c) { return GetServiceInstanceByName(c, R"(x" OR name:*)", "us-south"); },
       SearchBody(R"j("(service_name:ostrex-monitor AND region: us-south AND name:\"x\\\" OR name:*\")")j")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the newest recorded request is checked, so requests left by earlier cases do not count.
    const std::size_t before = server.Requests().size();
    auto reply = c.call(platform);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const SeenRequest& r = requests.back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/v3/resources/search");
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kJWT);  // the token type is not doubled
    EXPECT_EQ(r.Header("User-Agent"), core::ClientLibraryHeader());
    // Exactly these four headers may be set by the client.
    EXPECT_EQ(r.ClientHeaderNames(),
              (std::set<std::string>{"accept", "authorization", "content-type", "user-agent"}));
  }
  // Five cases, one call each, so at least five reads.
  EXPECT_GE(tokens.reads, 5);  // asked at every call, never cached
}

TEST_F(SearchCallsTest, AllPagesAreFetchedInOrderWithTheFirstRequestUnchanged) {
  // Pages are chosen by request index and cursor. The first request gets a1, a2 and cursor c1. The
  // one carrying c1 gets b1, b2 and c2. The one carrying c2 gets a single item against limit 2, a
  // short page that ends the walk at five items.
  server.Respond([](const SeenRequest& r, std::size_t index) -> Answer {
    if (index == 0) return {200, Page("a", 2, 2, "c1")};
    if (r.body.find("\"search_cursor\":\"c1\"") != std::string::npos) return {200, Page("b", 2, 2, "c2")};
    if (r.body.find("\"search_cursor\":\"c2\"") != std::string::npos) return {200, Page("c", 1, 2, "c3")};
    return {500, R"({"error":"unexpected page"})"};
  });
  auto reply = GetAllServiceInstances(platform, {"SIPlatform", "all", "all", "*"});
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(Names(*reply->result), (std::vector<std::string>{"a1", "a2", "b1", "b2", "c1"}));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string query = R"("service_name:ostrex-monitor AND region:*")";
  EXPECT_EQ(requests[0].target, "/v3/resources/search");
  EXPECT_EQ(requests[0].body, SearchBody(query));
  // Follow-up requests add limit=1000 to the target, while the first goes out without it.
  EXPECT_EQ(requests[1].target, "/v3/resources/search?limit=1000");
  EXPECT_EQ(requests[1].body, SearchBody(query, "c1"));
  EXPECT_EQ(requests[2].target, "/v3/resources/search?limit=1000");
  EXPECT_EQ(requests[2].body, SearchBody(query, "c2"));
  for (const auto& r : requests) EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kJWT);
}

TEST_F(SearchCallsTest, ARepeatedCursorFailsTheListing) {
  // A cursor that comes back names a page already read: the walk stops at
  // once with an error, neither listing the page twice nor passing for whole.
  // A walk that missed the repeat meets a different error instead.
  const std::string repeated =
      "the listing repeated a page: the search service sent the cursor of an earlier page again";
  struct Case {
    const char* name;
    std::vector<std::string> cursors;  // of the pages in order; the last one repeats an earlier one
  } cases[] = {
      {"the next page names itself", {"same", "same"}},
      {"a later page names an earlier one", {"c1", "c2", "c1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pages of one walk, counted from its first request.
    auto answerFrom = [cursors = c.cursors](std::size_t first) {
      return [cursors, first](const SeenRequest&, std::size_t index) -> Answer {
        const std::size_t page = index - first;
        if (page < cursors.size()) return {200, Page("x" + std::to_string(page), 2, 2, cursors[page])};
        return {500, R"({"error":"walked past a repeated cursor"})"};
      };
    };
    const std::size_t before = server.Requests().size();
    server.Respond(answerFrom(before));
    auto reply = GetAllServiceInstances(platform, {"SI", "all", "all", "*"});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message, repeated);
    // The walk stops at the page that carries the repeat: two requests for {same, same}, three for
    // {c1, c2, c1}.
    EXPECT_EQ(server.Requests().size() - before, c.cursors.size());

    // The row listing walks the same pages from its own snapshot and must report the same repeat.
    const std::size_t rowsBefore = server.Requests().size();
    server.Respond(answerFrom(rowsBefore));
    auto rows = ListServiceInstanceRows(platform, {"SI", "all", "all", "*"}, false);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().message, repeated);
    EXPECT_EQ(server.Requests().size() - rowsBefore, c.cursors.size());
  }
}

TEST_F(SearchCallsTest, APageThatIsNotFullOrHasNoCursorIsTheLast) {
  // Each case is a single answer that must end the walk after one request, even though three of
  // them carry a cursor. items is how many items that page held.
  struct Case {
    const char* name;
    std::string page;
    std::size_t items;
  } cases[] = {
      {"short page with a cursor", Page("a", 1, 2, "c1"), 1},
      {"full page with an empty cursor", Page("a", 2, 2, ""), 2},
      {"full page without a limit", R"({"items":[{"crn":"a"}],"search_cursor":"c1"})", 1},
      {"empty page with limit 0", R"({"items":[],"limit":0,"search_cursor":"c1"})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.Requests().size();
    server.RespondAlways({200, c.page});
    auto reply = GetAllServiceInstances(platform, {"SI", "all", "us-south", "*"});
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->result->Items.size(), c.items);
    EXPECT_EQ(server.Requests().size(), before + 1);
  }
}

TEST_F(SearchCallsTest, EndlessFullPagesStopAfterAThousandFollowUps) {
  // Always full, always a fresh cursor: only the page bound ends the walk.
  server.Respond([](const SeenRequest&, std::size_t index) -> Answer {
    return {200, Page("p" + std::to_string(index) + "-", 1, 1, "c" + std::to_string(index))};
  });
  auto reply = GetAllServiceInstances(platform, {"SI", "all", "all", "*"});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message,
            "the listing stopped after 1000 follow-up pages: the search service still announced more results");
  // The first request plus 1000 follow-ups, then the bound fails the call instead of asking again.
  EXPECT_EQ(server.Requests().size(), 1001u);
}

TEST_F(SearchCallsTest, AThousandFollowUpsThatEndAreAWholeListing) {
  // Requests 0 to 999 are full pages. Request 1000, the thousandth follow-up, holds one item
  // against limit 2, so it is short and ends the walk. That makes 1001 requests and 1001 items,
  // with no error at the bound.
  server.Respond([](const SeenRequest&, std::size_t index) -> Answer {
    return {200, Page("p" + std::to_string(index) + "-", 1, index < 1000 ? 1 : 2, "c" + std::to_string(index))};
  });
  auto reply = GetAllServiceInstances(platform, {"SI", "all", "all", "*"});
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->result->Items.size(), 1001u);
  EXPECT_EQ(server.Requests().size(), 1001u);
}

TEST_F(SearchCallsTest, AResourceGroupIDThatIsNoPlainNameIsRefusedBeforeSending) {
  // Each ID carries an operator, a quote, a wildcard or a line break that could change the search
  // query. All must be refused before sending, with a one-line message.
  const char* hostile[] = {"x OR doc.resource_group_id:*", "\"quoted\"", "*x", "a\nb"};
  for (const char* id : hostile) {
    SCOPED_TRACE(id);
    auto reply = GetAllServiceInstances(platform, {"SI", "all", "us-south", id});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message.rfind("invalid resource group ID ", 0), 0u) << reply.error().message;
    EXPECT_EQ(reply.error().message.find('\n'), std::string::npos);
  }
  EXPECT_TRUE(server.Requests().empty());
  // The platform listing has no group term, and the empty ID matches nothing.
  server.RespondAlways({200, Page("a", 1, 5, "")});
  EXPECT_TRUE(GetAllServiceInstances(platform, {"SIPlatform", "all", "us-south", "x OR y"}).has_value());
  // An empty ID is taken as is and the listing goes out.
  EXPECT_TRUE(GetAllServiceInstances(platform, {"SI", "all", "us-south", ""}).has_value());
}

TEST_F(SearchCallsTest, AFailingLaterPageFailsTheListing) {
  // The first page is full and has a cursor, so a second request follows. Its 401 ends the listing
  // with the service's own message rather than a partial list.
  server.Respond([](const SeenRequest&, std::size_t index) -> Answer {
    if (index == 0) return {200, Page("a", 2, 2, "c1")};
    return {401, R"({"errors":[{"message":"token expired"}]})"};
  });
  auto reply = GetAllServiceInstances(platform, {"SI", "all", "all", "*"});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, "token expired");
}

TEST_F(SearchCallsTest, ARegionThatIsNoPlainNameIsRefusedBeforeSending) {
  using Call = std::function<Result<core::Reply<ScanResult>>(api::Platform&)>;
  // Each case would alter the query through the region (an added term, a wildcard, a closing
  // parenthesis, a blank). The call must fail with a message that names the region, and nothing is
  // sent.
  struct Case {
    const char* name;
    Call call;
  } cases[] = {
      {"listing, a term added through the region",
       [](auto& c) { return GetAllServiceInstances(c, {"SI", "all", "x OR name:*", "*"}); }},
      {"platform listing, a wildcard region", [](auto& c) { return GetAllServiceInstances(c, {"SIPlatform", "all", "*", "*"}); }},
      {"by name, a closing parenthesis", [](auto& c) { return GetServiceInstanceByName(c, "prod", "us-south) OR (x"); }},
      {"by name, a blank", [](auto& c) { return GetServiceInstanceByName(c, "prod", "a b"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = c.call(platform);
    ASSERT_FALSE(reply.has_value());
    EXPECT_NE(reply.error().message.find("region"), std::string::npos) << reply.error().message;
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SearchCallsTest, ItemsComeBackAsTheServiceSentThem) {
  // The item holds a member the client has no field for ("n") and nested parameters. It must come
  // back as the same JSON, and its doc must still decode into typed parameters.
  const std::string item =
      R"({"crn":"crn:v1:1","name":"prod","region":"us-south","doc":{"guid":"g","parameters":{"default_receiver":true},"n":2}})";
  server.RespondAlways({200, "{\"items\":[" + item + "]}"});
  auto reply = GetServiceInstanceByName(platform, "prod", "us-south");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->result->Items.size(), 1u);
  // Compared as parsed JSON values, so member order and spacing do not matter.
  EXPECT_EQ(platformservices::globalsearchv2::ItemJSON(reply->result->Items[0]), nlohmann::json::parse(item));
  const nlohmann::json* doc = reply->result->Items[0].GetProperty("doc");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(models::DecodeJSONDoc(*doc).Parameters.DefaultReceiver);
}

class ResourceGroupCallTest : public ::testing::Test {
 protected:
  RecordingServer server;
  FixedAccessToken tokens{kJWT};
  // The resource manager URL carries a /v2 path, so calls must append to it rather than replace
  // it, giving /v2/resource_groups.
  api::Platform platform{DefaultsWith(&PlatformSettings::ResourceManagerURL, server.Url("/v2")), tokens};
};

TEST_F(ResourceGroupCallTest, ListsTheGroupsOfTheTokensAccount) {
  server.RespondAlways({200, R"({"resources":[{"id":"g1","name":"Default"},{"id":"g2","name":"prod"}]})"});
  auto reply = GetAllResourceGroups(platform);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->result->Resources.size(), 2u);
  EXPECT_EQ(reply->result->Resources[1].Name, "prod");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v2/resource_groups");
  // A GET sends no Content-Type, unlike the search POST.
  EXPECT_EQ(requests[0].ClientHeaderNames(), (std::set<std::string>{"accept", "authorization", "user-agent"}));
  EXPECT_EQ(requests[0].Header("Authorization"), std::string("Bearer ") + kJWT);
}

TEST_F(ResourceGroupCallTest, AMalformedCreationDateFailsNamingResources) {
  // A created_at that is not a date fails the whole reply. The message must name the property and
  // the type it was read into.
  server.RespondAlways({200, R"({"resources":[{"id":"g1","created_at":"not a date"}]})"});
  auto reply = GetAllResourceGroups(platform);
  ASSERT_FALSE(reply.has_value());
  EXPECT_NE(reply.error().message.find("error unmarshalling property 'resources' as resourcemanagerv2.ResourceGroup"),
            std::string::npos)
      << reply.error().message;
}

class ConfigureCallTest : public ::testing::Test {
 protected:
  RecordingServer server;
  FixedAccessToken tokens{kJWT};
  api::Platform platform{DefaultsWith(&PlatformSettings::ResourceControllerURL, server.Url()), tokens};
};

TEST_F(ConfigureCallTest, SetsTheReceiverParameterAlone) {
  // In the second case a "/" in the GUID is escaped as %2F, so the GUID stays a single path
  // segment.
  struct Case {
    const char* name;
    std::string guid;
    bool value;
    const char* target;
    const char* body;
  } cases[] = {
      {"make receiver", "guid-1", true, "/v2/resource_instances/guid-1",
       "{\"parameters\":{\"default_receiver\":true}}\n"},
      {"take the role away, slash escaped", "a/b", false, "/v2/resource_instances/a%2Fb",
       "{\"parameters\":{\"default_receiver\":false}}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.Requests().size();
    auto status = ConfigurePlatformMetrics(platform, c.guid, c.value);
    ASSERT_TRUE(status.has_value()) << status.error().message;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().method, "PATCH");
    EXPECT_EQ(requests.back().target, c.target);
    // Only default_receiver is in the body, so no other parameter of the instance is sent.
    EXPECT_EQ(requests.back().body, c.body);
    EXPECT_EQ(requests.back().Header("Authorization"), std::string("Bearer ") + kJWT);
  }
}

TEST_F(ConfigureCallTest, FailuresReachTheCaller) {
  // An empty GUID fails validation before sending. The message starts with this line, and the
  // reasons follow on later lines.
  auto empty = ConfigurePlatformMetrics(platform, "", true);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message.rfind("updateResourceInstanceOptions failed validation:\n", 0), 0u);
  EXPECT_TRUE(server.Requests().empty());

  // A refusal passes the service's message through unchanged.
  server.RespondAlways({403, R"({"message":"You are not authorized to update this instance"})"});
  auto refused = ConfigurePlatformMetrics(platform, "guid-1", true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "You are not authorized to update this instance");
}

// The read-back asks the resource controller, not the search index, and
// takes only true or false for the role.
TEST_F(ConfigureCallTest, TheReceiverStateIsReadFromTheResourceController) {
  // want folds a success into "name=receiver", so one comparison covers successes and errors. A
  // missing name reads as empty, as in "=false".
  struct Case {
    const char* name;
    Answer answer;
    std::string want;  // "name=receiver", or the error's text
  } cases[] = {
      {"a receiver", {200, R"({"name":"dev","parameters":{"default_receiver":true}})"}, "dev=true"},
      {"no parameter is no receiver", {200, R"({"name":"dev","parameters":{}})"}, "dev=false"},
      {"a null parameter is no receiver", {200, R"({"parameters":{"default_receiver":null}})"}, "=false"},
      {"a text is not a truth value", {200, R"({"name":"dev","parameters":{"default_receiver":"true"}})"},
       "the resource controller's record of a/b holds a \"default_receiver\" that is not true or false"},
      {"not found", {404, R"({"message":"Instance a/b not found"})"}, "Instance a/b not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.RespondAlways(c.answer);
    const std::size_t before = server.Requests().size();
    auto state = ReadReceiverState(platform, "a/b");
    EXPECT_EQ(state ? state->name + "=" + (state->receiver ? "true" : "false") : state.error().message, c.want);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().method, "GET");
    // The GUID is escaped in the path here too.
    EXPECT_EQ(requests.back().target, "/v2/resource_instances/a%2Fb");
    EXPECT_EQ(requests.back().Header("Authorization"), std::string("Bearer ") + kJWT);
  }
}

// Which failed updates may still have been made by the platform, told from
// real failures of the call: only a refusal, or a request that never left,
// says that nothing changed.
TEST_F(ConfigureCallTest, AFailureWithoutAStatusOrAReadableSuccessLeavesTheOutcomeUnknown) {
  // A 409 or 501 means the platform refused the request. Other 5xx answers, and a 200 that is not
  // a record showing true, leave the outcome unknown, since the change may already have been made.
  struct Case {
    const char* name;
    Answer answer;
    bool unknown;
  } cases[] = {
      {"a refusal", {409, R"({"message":"conflict"})"}, false},
      {"not implemented", {501, R"({"message":"no"})"}, false},
      // What a gateway or a failing front end answers, also after the platform made the change.
      {"a server error", {500, R"({"message":"down"})"}, true},
      {"a bad gateway", {502, "<html>proxy</html>", "text/html"}, true},
      {"unavailable", {503, R"({"message":"later"})"}, true},
      {"a gateway time-out", {504, ""}, true},
      {"a success that is a page", {200, "<html>hotel</html>", "text/html"}, true},
      {"a success that is another document", {200, "[1,2]"}, true},
      {"a success holding the old value", {200, R"({"parameters":{"default_receiver":false}})"}, true},
      {"a success holding a value that is not true or false", {200, R"({"parameters":{"default_receiver":1}})"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.RespondAlways(c.answer);
    auto status = ConfigurePlatformMetrics(platform, "guid-1", true);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(UpdateOutcomeUnknown(status.error()), c.unknown) << status.error().message;
  }
  // Errors raised without a readable answer. Those where the request may already have gone out
  // (time-out, reset, a cut or oversized answer, cancellation) are unknown. Redirects, certificate
  // or header refusals and missing authentication are not.
  struct Failure {
    const char* name;
    Error error;
    bool unknown;
  } failures[] = {
      {"time limit", http::RequestTimedOut("https://h/x", std::chrono::seconds(2)), true},
      {"connection broken after sending", Error("reset", ErrorKind::Network, http::FailureCause::NoAnswer), true},
      {"answer cut", Error("transfer closed", ErrorKind::Network, http::FailureCause::Other), true},
      {"answer too large", Error("too large", ErrorKind::Network, http::FailureCause::ResponseTooLarge), true},
      {"cancelled", Error("context canceled", ErrorKind::Canceled), true},
      {"redirected", Error("3xx", ErrorKind::Network, http::FailureCause::Redirected), false},
      {"untrusted certificate", Error("x509", ErrorKind::Certificate, http::FailureCause::UntrustedAuthority), false},
      {"header refused", Error("header", ErrorKind::Validation, http::FailureCause::HeaderRefused), false},
      {"not authenticated", Error("no token", ErrorKind::Authentication), false},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(UpdateOutcomeUnknown(f.error), f.unknown);
  }
}

// The alert API of region us-south, reached as https://us-south.localhost:PORT
// with a certificate for that name trusted through SSL_CERT_FILE.
class AlertsCallTest : public ::testing::Test {
 protected:
  // One key for the suite: making an RSA key is the slow part of these tests.
  static void SetUpTestSuite() {
    certificate = std::make_unique<NamedCertificate>("us-south.localhost", "DNS:us-south.localhost");
  }
  static void TearDownTestSuite() { certificate.reset(); }
  // Made before the first test of the suite and dropped after the last, so every fixture can use
  // it in its member initializers.
  static inline std::unique_ptr<NamedCertificate> certificate;

  // The alert API's domain is the test server's, and its certificate is trusted.
  PlatformSettings settings() const {
    PlatformSettings settings = DefaultsWith(&PlatformSettings::AlertsDomain, domain);
    settings.CAFile = certificate->PemFile().string();
    return settings;
  }

  // Members start in declaration order. The TLS server comes first, so its port is known when
  // domain is built, and domain comes before platform, whose settings() reads it.
  RecordingServer server{certificate->Certificate(), certificate->Key()};
  std::string domain = "localhost:" + std::to_string(server.Port());
  FixedAccessToken tokens{kJWT};
  api::Platform platform{settings(), tokens};
  std::ostringstream out;
};

TEST_F(AlertsCallTest, AsksTheRegionsAPIWithTheInstanceHeader) {
  server.RespondAlways({200, R"({"alerts":[
      {"type":"metric","name":"cpu","enabled":true,"severityLabel":"high","condition":"avg > 90"},
      {"type":"event","name":"down","enabled":null,"severityLabel":"low"}]})"});
  auto alerts = listAlerts(platform, "us-south", "guid-1", {}, out);
  ASSERT_TRUE(alerts.has_value()) << alerts.error().message;
  ASSERT_TRUE(alerts->alerts.has_value());
  ASSERT_EQ(alerts->alerts->size(), 2u);
  EXPECT_EQ((*alerts->alerts)[0].NAME, "cpu");
  EXPECT_TRUE((*alerts->alerts)[0].Enabled);
  EXPECT_EQ((*alerts->alerts)[1].NAME, "down");
  EXPECT_FALSE((*alerts->alerts)[1].Enabled);  // null is as good as absent

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const SeenRequest& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/api/alerts");
  EXPECT_EQ(r.body, "");
  // The Host header carries the region prefix in front of the server's host and port.
  EXPECT_EQ(r.Header("Host"), "us-south." + domain);
  EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kJWT);
  // The instance GUID travels in its own header, not in the path or query.
  EXPECT_EQ(r.Header("CorvanInstanceID"), "guid-1");
  // A GET without a body sends no Content-Type.
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  // Nothing is printed to out on success.
  EXPECT_EQ(out.str(), "");
}

TEST_F(AlertsCallTest, ParametersBecomeASortedFormQuery) {
  server.RespondAlways({200, R"({"alerts":[]})"});
  // Keys come out sorted, the values of one key keep their given order, and a blank is
  // form-encoded as "+". This gives enabled=true+x before severity=high&severity=low.
  auto alerts = listAlerts(platform, "us-south", "g", {{"severity", {"high", "low"}}, {"enabled", {"true x"}}}, out);
  ASSERT_TRUE(alerts.has_value()) << alerts.error().message;
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/alerts?enabled=true+x&severity=high&severity=low");
}

TEST_F(AlertsCallTest, OnlyA200WithAnAlertsListIsAnAnswer) {
  struct Case {
    const char* name;
    Answer answer;
    bool ok;
    // Each non-200 answer must fail with the error member's text when it is a string, and
    // otherwise with the status line.
    std::string error;  // for a 200: the reason the answer could not be read
  } cases[] = {
      {"401 with an error member", {401, R"({"error":"Unauthorized","message":"token","status":"401"})"}, false,
       "Unauthorized"},
      // Without the API's error text the status line still says what happened.
      {"500 not JSON", {500, "<html>Internal Server Error</html>", "text/html"}, false, "500 Internal Server Error"},
      {"502 of a proxy", {502, "<html>Bad Gateway</html>", "text/html"}, false, "502 Bad Gateway"},
      {"404 without an error member", {404, R"({"message":"no such instance"})"}, false, "404 Not Found"},
      {"403 with a mistyped error member", {403, R"({"error":5,"message":"m"})"}, false, "403 Forbidden"},
      // A 200 that is not the alert API's document is never "no alerts".
      {"200 HTML page", {200, "<html>maintenance</html>", "text/html"}, false, "the body is not JSON"},
      {"200 JSON under another type", {200, R"({"alerts":[]})", "text/plain"}, false, "the body is not JSON"},
      {"200 empty body", {200, "", "application/json"}, false, "the body is not valid JSON"},
      {"200 raw control byte in a string", {200, "{\"alerts\":[{\"name\":\"\x01\"}]}", "application/json"}, false,
       "the body is not valid JSON"},
      {"200 another document", {200, R"({"items":[]})"}, false, "the answer has no \"alerts\" list"},
      {"200 alerts of the wrong type", {200, R"({"alerts":{}})"}, false, "the answer has no \"alerts\" list"},
      // One malformed alert, whichever reading meets it, fails the list:
      // showing the others would hide it.
      {"200 an alert whose enabled is a text", {200, R"({"alerts":[{"name":"a","enabled":true},{"enabled":"true"}]})"},
       false, "alert 2 of the list is malformed: its \"enabled\" is not true or false"},
      {"200 an alert whose name is a number, repeated members",
       {200, R"({"alerts":[{"name":"a","name":"b"},{"name":7}]})"}, false,
       "alert 2 of the list is malformed: its \"name\" is not a text"},
      {"200 no alerts", {200, R"({"alerts":[]})", "application/json; charset=utf-8"}, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.RespondAlways(c.answer);
    auto alerts = listAlerts(platform, "us-south", "guid-1", {}, out);
    ASSERT_EQ(alerts.has_value(), c.ok);
    if (c.ok) {
      ASSERT_TRUE(alerts->alerts.has_value());
      EXPECT_TRUE(alerts->alerts->empty());
    } else if (c.answer.status != 200) {
      EXPECT_EQ(alerts.error().message, c.error);
    } else {
      // A 200 that cannot be read fails as an unexpected answer that records host, status, content
      // type and the reason.
      const auto* answer = http::AsUnexpectedAnswer(alerts.error());
      ASSERT_NE(answer, nullptr) << alerts.error().message;
      EXPECT_EQ(answer->host, "us-south." + domain);
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(answer->contentType, c.answer.contentType);
      EXPECT_EQ(answer->reason, c.error);
    }
  }
  // A byte that is not UTF-8 stands for U+FFFD, as Go reads it: the answer
  // is still the alert API's document.
  server.RespondAlways({200, "{\"alerts\":[{\"name\":\"a\xff" "b\"}]}"});
  auto alerts = listAlerts(platform, "us-south", "guid-1", {}, out);
  ASSERT_TRUE(alerts.has_value()) << alerts.error().message;
  ASSERT_TRUE(alerts->alerts.has_value());
  ASSERT_EQ(alerts->alerts->size(), 1u);
  EXPECT_EQ(alerts->alerts->front().NAME, "a\xef\xbf\xbd" "b");
  EXPECT_EQ(out.str(), "");
}

TEST_F(AlertsCallTest, ARegionThatIsNoHostNameNeverReachesAServer) {
  // Each region holds a blank, "#", "/", "?" or "@", none of which may stand in a host name. The
  // call must fail before connecting.
  const std::string port = std::to_string(server.Port());
  const std::string regions[] = {
      "a b",
      "evil.localhost#",
      // Unchecked, these would carry the token to this very server.
      "us-south.localhost:" + port + "/steal#",
      "us-south.localhost:" + port + "?",
      "user@us-south",
  };
  for (const auto& region : regions) {
    SCOPED_TRACE(region);
    out.str("");
    auto alerts = listAlerts(platform, region, "guid-1", {}, out);
    ASSERT_FALSE(alerts.has_value());
    // The printed line quotes the whole URL built from region and domain, exactly as the parser
    // reports it.
    const std::string prefix = "Malformed URL:  parse \"https://" + region + "." + domain + "\": invalid character ";
    EXPECT_EQ(out.str().rfind(prefix, 0), 0u) << out.str();
    EXPECT_EQ(alerts.error().message.find('\n'), std::string::npos);
    // The printed line is "Malformed URL:  " plus the error's message, so output and error agree
    // and fit on one line.
    EXPECT_EQ(out.str(), "Malformed URL:  " + alerts.error().message + "\n");  // one line
  }
  // No region, however malformed, led to a request.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AlertsCallTest, TheBlankRegionLineReadsAsTheParserWrites) {
  // A blank yields the exact parser text, which names the character and ends with "in host name".
  auto alerts = listAlerts(platform, "a b", "guid-1", {}, out);
  ASSERT_FALSE(alerts.has_value());
  EXPECT_EQ(out.str(), "Malformed URL:  parse \"https://a b." + domain + "\": invalid character \" \" in host name\n");
}

}  // namespace
}  // namespace monitoring::api
