/*
 * Runs the sandbox with pages of four items and 23 generated items, and checks the resource
 * services through their HTTP routes. Covered are cursor paging of search, field selection and
 * account scoping, merged instance updates, routing of the alert API by Host header, and resource
 * groups. Every test uses the demo-account access token made in SetUp; neighbour-account tokens
 * are fetched where isolation is checked.
 */
#include <gtest/gtest.h>

#include <set>

#include "sandbox_fixture.hpp"

namespace monitoring::sandbox {
namespace {

class ServicesTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxOptions options;
    // The counts expected below (28 monitors, 29 items in the demo account) depend on both
    // settings, and the small default page makes the default-limit case span several pages.
    options.page_size = 4;
    Start(options, 23);
    token_ = AccessToken();
  }

  // Follows the cursor to the end; answers the CRNs in page order.
  std::vector<std::string> allPages(const std::string& query, const std::string& limit) {
    std::vector<std::string> crns;
    nlohmann::json body = {{"query", query}, {"fields", {"*"}}};
    // The first request carries the query and fields; every later one sends only the returned
    // cursor, so the server must recover the query from it, while the limit rides in the URL each
    // time. The 100-page cap turns a cursor that never ends into a failure instead of an endless
    // loop.
    for (int pages = 0; pages < 100; ++pages) {
      auto res = Search(token_, body, limit);
      EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
      // Stops on a failed page and returns what was collected; the EXPECT above has already
      // recorded the failure.
      if (!res || res->status != 200) break;
      auto page = Body(res);
      for (const auto& item : page["items"]) crns.push_back(item["crn"]);
      // A page without search_cursor is the last one, including an empty first page.
      if (!page.contains("search_cursor")) return crns;
      body = {{"search_cursor", page["search_cursor"]}};
    }
    ADD_FAILURE() << "paging did not end";
    return crns;
  }

  std::string token_;
};

// Each case pages through the results and then asks for them in one request: both must give the
// same count, the paged run may hold no duplicate CRN, and the single page must offer no cursor.
TEST_F(ServicesTest, PagingReturnsEveryItemExactlyOnce) {
  struct Case {
    const char* name;
    const char* query;
    const char* limit;
    std::size_t count;
  } cases[] = {
      {"all monitors, default page", "service_name:ostrex-monitor AND region:* AND doc.resource_group_id:*", "", 28},
      {"all monitors, pages of one", "service_name:ostrex-monitor AND region:*", "?limit=1", 28},
      {"one region, uneven pages", "service_name:ostrex-monitor AND region:eu-de", "?limit=3", 2 + 8},
      {"every item of the account", "", "?limit=7", 29},
      {"nothing", "name:\"no such instance\"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto crns = allPages(c.query, c.limit);
    EXPECT_EQ(crns.size(), c.count);
    EXPECT_EQ(std::set<std::string>(crns.begin(), crns.end()).size(), crns.size()) << "an item came twice";
    // Without a limit the default of four would page; 1000 exceeds every count here, so the whole
    // result must come at once.
    auto whole = Body(Search(token_, {{"query", c.query}}, "?limit=1000"));
    EXPECT_EQ(whole["items"].size(), c.count);
    EXPECT_FALSE(whole.contains("search_cursor"));
  }
}

TEST_F(ServicesTest, SearchAnswersTheItemShapeAndRefusesBadRequests) {
  auto page = Body(Search(token_, {{"query", "(service_name:ostrex-monitor AND region: us-south AND name:\"prod-monitor\")"},
                                   {"fields", {"*"}}}));
  ASSERT_EQ(page["items"].size(), 1u);
  const auto& item = page["items"][0];
  for (const char* key : {"crn", "name", "resource_id", "region", "service_name", "doc"}) EXPECT_TRUE(item.contains(key)) << key;
  EXPECT_EQ(item["doc"]["guid"], kProdGuid);
  EXPECT_EQ(item["doc"]["parameters"]["default_receiver"], true);

  // Asking for name and doc.guid returns just those, rebuilt as nested objects, plus crn, which is
  // present even when not requested.
  auto narrow = Body(Search(token_, {{"query", "name:\"prod-monitor\""}, {"fields", {"name", "doc.guid"}}}));
  EXPECT_EQ(narrow["items"][0], nlohmann::json({{"crn", item["crn"]}, {"name", "prod-monitor"}, {"doc", {{"guid", kProdGuid}}}}));

  // The neighbour account's token finds nothing by this name, so search is limited to the token's
  // own account.
  EXPECT_EQ(Body(Search(AccessToken(kNeighbourKey), {{"query", "name:\"prod-monitor\""}}))["items"].size(), 0u);
  struct Case {
    const char* name;
    nlohmann::json body;
    const char* query;
  } bad[] = {
      {"unbalanced query", {{"query", "(region:us-south"}}, ""},
      {"forged cursor", {{"search_cursor", "bm90IGEgY3Vyc29y"}}, ""},
      {"limit zero", {{"query", ""}}, "?limit=0"},
      {"limit text", {{"query", ""}}, "?limit=ten"},
      {"foreign account", {{"query", ""}}, "?account_id=9e1d7c3b5a2f4e6d8c0b1a2f3e4d5c6b"},
  };
  // Each bad request must answer a status of 400 or above with a non-empty message in the first
  // entry of errors; the account_id case names an account other than the token's.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    auto res = Search(token_, c.body, c.query);
    ASSERT_TRUE(res);
    EXPECT_GE(res->status, 400);
    EXPECT_FALSE(Body(res)["errors"][0].value("message", "").empty());
  }
}

TEST_F(ServicesTest, InstanceUpdateMergesParametersAndSearchSeesTheNewState) {
  httplib::Headers headers = {{"Authorization", "Bearer " + token_}};
  auto patch = [&](const std::string& id, const std::string& body) {
    return Client()->Patch(("/v2/resource_instances/" + id).c_str(), headers, body, "application/json");
  };
  // The first patch sets retention_days and the second sends only default_receiver; the answer
  // must hold both keys, so parameters are merged key by key rather than replaced.
  ASSERT_EQ(patch(kDevGuid, R"({"parameters":{"retention_days":30}})")->status, 200);
  auto res = patch(kDevGuid, R"({"parameters":{"default_receiver":true}})");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  auto record = Body(res);
  EXPECT_EQ(record["guid"], kDevGuid);
  EXPECT_EQ(record["parameters"], nlohmann::json({{"default_receiver", true}, {"retention_days", 30}}));
  // Search reads the updated record, so an update is visible to later searches at once.
  auto found = Body(Search(token_, {{"query", "name:\"dev-monitor\""}}));
  EXPECT_EQ(found["items"][0]["doc"]["parameters"]["default_receiver"], true);

  std::string crn = found["items"][0]["crn"];
  // The CRN contains colons, so it is percent-encoded to fit one path segment before being used as
  // the instance id.
  EXPECT_EQ(patch(httplib::detail::encode_query_param(crn), R"({"parameters":{"default_receiver":false}})")->status, 200)
      << "an instance is also found by its CRN";
  struct Case {
    const char* name;
    std::string id;
    std::string body;
    int status;
  } refused[] = {
      {"unknown instance", "no-such-guid", R"({"parameters":{}})", 404},
      {"another account's instance", kNeighbourGuid, R"({"parameters":{"default_receiver":false}})", 404},
      {"body not JSON", kDevGuid, "parameters=1", 400},
      {"parameters not an object", kDevGuid, R"({"parameters":[1]})", 400},
  };
  // Another account's instance answers 404 like an unknown one; a body that is not JSON, or whose
  // parameters are not an object, answers 400.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(patch(c.id, c.body)->status, c.status);
  }
}

TEST_F(ServicesTest, AlertApiIsRoutedByTheRegionInTheHostName) {
  struct Case {
    const char* name;
    std::string host;
    std::string guid;
    int status;
    std::size_t alerts;
  } cases[] = {
      {"instance of the region", "us-south.localhost", kProdGuid, 200, 5},
      {"instance of another region", "eu-de.localhost", kProdGuid, 404, 0},
      {"unknown region", "mars-1.localhost", kProdGuid, 404, 0},
      {"another account's instance", "us-south.localhost", kNeighbourGuid, 404, 0},
      {"no instance header", "us-south.localhost", "", 400, 0},
      {"not a region host", "localhost", kProdGuid, 404, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The Host header alone routes: the certificate does not name unknown regions.
    httplib::Headers headers = {{"Authorization", "Bearer " + token_},
                                {"Host", c.host + ":" + std::to_string(server_->Port())}};
    // Omitting the instance header gives 400, distinct from the 404 for an instance outside the
    // host's region or account.
    if (!c.guid.empty()) headers.emplace("CorvanInstanceID", c.guid);
    auto res = Client()->Get("/api/alerts", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    auto body = Body(res);
    // Success returns five alerts for the us-south prod instance, the first of HIGH severity;
    // failures answer a JSON error naming the requested path.
    if (c.status == 200) {
      EXPECT_EQ(body["alerts"].size(), c.alerts);
      EXPECT_EQ(body["alerts"][0]["severityLabel"], "HIGH");
    } else {
      EXPECT_FALSE(body.value("error", "").empty());
      EXPECT_EQ(body["path"], "/api/alerts");
    }
  }
}

TEST_F(ServicesTest, ResourceGroupsAreThoseOfTheTokensAccount) {
  httplib::Headers headers = {{"Authorization", "Bearer " + token_}};
  auto groups = Body(Client()->Get("/v2/resource_groups", headers))["resources"];
  // The demo account holds three groups in this order, Default first and marked default, and the
  // third name keeps &, < and > as stored; the neighbour account's token sees only its single
  // group.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0]["name"], "Default");
  EXPECT_EQ(groups[0]["default"], true);
  EXPECT_EQ(groups[2]["name"], "R&D <lab>");
  headers = {{"Authorization", "Bearer " + AccessToken(kNeighbourKey)}};
  EXPECT_EQ(Body(Client()->Get("/v2/resource_groups", headers))["resources"].size(), 1u);
}

}  // namespace
}  // namespace monitoring::sandbox
