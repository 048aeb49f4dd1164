// service-instances against the sandbox's sample platform: the query built
// from host targets and flags, the three output forms, failures of the
// resource manager and of the search, and listings longer than one page.
#include <gtest/gtest.h>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

// Account id that crnOf puts into each expected CRN.
constexpr const char* kAccount = "5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90";
// Id of the Default resource group; the query names a group by id, not by name.
constexpr const char* kDefaultGroup = "0a1b2c3d4e5f40718293a4b5c6d7e8f9";
// GUIDs of the two eu-de instances, used to build their expected CRNs and wide rows.
constexpr const char* kStagingGuid = "b4c6e8a0-5d7f-4a1c-8e3b-0f2a4c6e8b52";
constexpr const char* kCafeGuid = "c5d7f9b1-6e8a-4b2d-9f4c-1a3b5d7f9c43";

// Two instances per search page, so that the sample account's five instances
// need several pages.
class ServiceInstancesCommand : public CommandsTest {
 protected:
  // One sandbox serves the whole suite; a page size of 2 makes its five instances take three
  // search pages.
  static void SetUpTestSuite() { StartSuiteSandbox({"--page-size", "2"}); }

  // Every test starts logged in with us-south and the Default group as targets, as the expected
  // progress lines show.
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }
};

// E.g. crnOf("eu-de", kStagingGuid) is "crn:v1:corvan:public:ostrex-monitor:eu-de:a/" + kAccount +
// ":" + kStagingGuid + "::", the form expected in the crn field.
std::string crnOf(const std::string& region, const std::string& guid) {
  return "crn:v1:corvan:public:ostrex-monitor:" + region + ":a/" + kAccount + ":" + guid + "::";
}

// The login targets pick the region and the group; the group name costs one resource-groups
// request to find its id before the search.
TEST_F(ServiceInstancesCommand, WithoutFlagsListsTheTargetedRegionAndGroup) {
  auto run = Monitoring({"service-instances"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Listing service instances for us-south region and for Default resource group(s)...\n"
            "OK\n"
            "Name          Region     State    Service Name     Platform Metrics   \n"
            "dev-monitor   us-south   active   ostrex-monitor      \n");
  // Three terms joined by AND: service, region and group id.
  EXPECT_EQ(SearchQueries(), std::vector<std::string>{std::string(
                                 "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:") +
                             kDefaultGroup});
  EXPECT_EQ(Recorded("GET", "/v2/resource_groups").size(), 1u);
}

// A named group is looked up once to find its id; "all", given by name or by --arg, becomes a *
// term without that request.
TEST_F(ServiceInstancesCommand, FlagsChooseRegionAndGroupOfTheQuery) {
  const std::string defaultTerm = std::string("doc.resource_group_id:") + kDefaultGroup;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string progress;
    std::string query;
    // True when the group is given by name; the progress line keeps the spelling typed, e.g.
    // default, while the query carries the Default group's id.
    bool asksResourceManager;
  } cases[] = {
      {"all regions", {"--all-regions"},
       "Listing service instances for all region and for Default resource group(s)...\n",
       "service_name:ostrex-monitor AND region:* AND " + defaultTerm, true},
      {"group name in another letter case", {"-g", "default", "-r", "eu-de"},
       "Listing service instances for eu-de region and for default resource group(s)...\n",
       "service_name:ostrex-monitor AND region:eu-de AND " + defaultTerm, true},
      {"all groups by name", {"-g", "all"},
       "Listing service instances for us-south region and for all resource group(s)...\n",
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:*", false},
      {"all groups by switch", {"--arg"},
       "Listing service instances for us-south region and for all resource group(s)...\n",
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:*", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded requests are cleared first, so the counts below belong to this case only.
    ASSERT_TRUE(sandbox_->ClearRequests());
    // Builds "service-instances" followed by the case's flags in a lambda that is called at once.
    auto run = Monitoring([&] {
      std::vector<std::string> args{"service-instances"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      return args;
    }());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with(c.progress + "OK\n")) << run.out;
    ASSERT_FALSE(SearchQueries().empty());
    // Only the first search is checked, since an all-regions listing may need further pages.
    EXPECT_EQ(SearchQueries().front(), c.query);
    EXPECT_EQ(Recorded("GET", "/v2/resource_groups").size(), c.asksResourceManager ? 1u : 0u);
  }
}

TEST_F(ServiceInstancesCommand, OutputFormsOfTheListing) {
  // Region is padded to its header (6 + 3 = 9) because "eu-de" has only 5 characters; the empty
  // Platform Metrics cell leaves 3 spaces of padding and 3 trailing.
  const std::string plain =
      "Name                Region   State    Service Name     Platform Metrics   \n"
      "staging & qa <eu>   eu-de    active   ostrex-monitor      \n"
      "Überwachung-café    eu-de    active   ostrex-monitor      \n";
  const std::string crn = crnOf("eu-de", kStagingGuid);
  // The ID header is padded to the CRN's length: a CRN of n characters gives "ID" plus n - 2
  // spaces, then the 3-space gap.
  const std::string idFill(crn.size() - 2, ' ');
  // The same for GUID: a 36-character GUID gives "GUID" plus 32 spaces.
  const std::string guidFill(std::string(kStagingGuid).size() - 4, ' ');
  // Wide adds ID, GUID and Resource ID before the five plain columns; Resource ID holds
  // ostrex-monitor, and both CRNs have equal length because their GUIDs do.
  const std::string wideTable =
      "ID" + idFill + "   GUID" + guidFill + "   Resource ID      Name                Region   State    Service Name     Platform Metrics   \n" +
      crn + "   " + kStagingGuid + "   ostrex-monitor   staging & qa <eu>   eu-de    active   ostrex-monitor      \n" +
      crnOf("eu-de", kCafeGuid) + "   " + kCafeGuid + "   ostrex-monitor   Überwachung-café    eu-de    active   ostrex-monitor      \n";
  // Printed only without --quiet; the progress line names "all" for the -g all scope.
  const std::string progress = "Listing service instances for eu-de region and for all resource group(s)...\n";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string out;
  } cases[] = {
      {"quiet drops the progress line and OK", {"--quiet"}, plain},
      {"quiet wide is still wide", {"--quiet", "--output", "wide"}, wideTable},
      {"quiet false is not quiet", {"--quiet=false"}, progress + "OK\n" + plain},
      {"wide prints eight columns", {"--output", "wide"}, progress + "OK\n" + wideTable},
      {"output in any letter case", {"--output", "Wide"}, progress + "OK\n" + wideTable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case lists eu-de across all groups, so only the two eu-de instances appear.
    std::vector<std::string> args{"service-instances", "-r", "eu-de", "-g", "all"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto run = Monitoring(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(ServiceInstancesCommand, JsonListsWholeDocumentsWithSortedKeysAndPlainAmpersands) {
  // --output accepts JSON in capitals as well.
  auto run = Monitoring({"service-instances", "-r", "eu-de", "-g", "all", "--output", "JSON"});
  // Quiet only drops the progress line and "OK": the JSON is the same.
  EXPECT_EQ(Monitoring({"service-instances", "-r", "eu-de", "-g", "all", "--quiet", "--output", "json"}).out, run.out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Two-space indentation with each object's keys sorted, so account_id opens the first item.
  ASSERT_TRUE(run.out.starts_with("[\n  {\n    \"account_id\": \"")) << run.out;
  ASSERT_TRUE(run.out.ends_with("\n  }\n]\n")) << run.out;
  EXPECT_NE(run.out.find("    \"name\": \"staging & qa <eu>\",\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\\u0026"), std::string::npos);
  EXPECT_EQ(run.out.find("\\u003c"), std::string::npos);
  EXPECT_EQ(run.out.find("OK"), std::string::npos);
  // Parsed without exceptions, so output that is not JSON yields a non-array value and the ASSERT
  // below fails instead of throwing.
  auto items = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(items.is_array());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["crn"], crnOf("eu-de", kStagingGuid));
  EXPECT_EQ(items[1]["doc"]["guid"], kCafeGuid);
  // Keys in ascending order at every level: "crn" before "doc", "doc"'s own
  // "account_id" before its "guid".
  auto first = run.out.find("\"crn\": ");
  auto doc = run.out.find("\"doc\": {");
  EXPECT_LT(first, doc);
  // The search starts at doc, so the item's own top-level keys stay out of this comparison.
  EXPECT_LT(run.out.find("\"account_url\"", doc), run.out.find("\"guid\"", doc));
}

// Each bad flag fails parsing: status 2, the reason plus a newline on err, usage on out, and no
// request sent.
TEST_F(ServiceInstancesCommand, InvalidValuesAreUsageErrorsWithoutAnyRequest) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--output", ""}, "invalid value \"\" for flag --output: use json, wide or tsv"},
      {{"--output", "table"}, "invalid value \"table\" for flag --output: use json, wide or tsv"},
      {{"--region="}, "invalid value \"\" for flag --region: a value is needed"},
      {{"-regoin", "eu-de"}, "flag provided but not defined: -regoin\nDid you mean --region?"},
  };
  for (const auto& [flags, reason] : cases) {
    SCOPED_TRACE(reason);
    // Cleared for each case, so Requests() below sees only this run.
    ASSERT_TRUE(sandbox_->ClearRequests());
    std::vector<std::string> args{"service-instances"};
    args.insert(args.end(), flags.begin(), flags.end());
    auto run = Monitoring(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, reason + "\n");
    EXPECT_TRUE(run.out.starts_with(kUsageError)) << run.out;
    EXPECT_NE(run.out.find("corvancloud monitoring service-instances [--region REGION]"), std::string::npos) << run.out;
    // No progress line appears, because parsing fails before the listing starts.
    EXPECT_EQ(run.out.find("Listing"), std::string::npos);
    EXPECT_TRUE(sandbox_->Requests().empty());
  }
}

// jp-tok and production match no instance; the table form prints a message instead of headers, and
// the JSON form prints an empty array.
TEST_F(ServiceInstancesCommand, NothingFoundPrintsTheMessageWithoutATable) {
  auto run = Monitoring({"service-instances", "-r", "jp-tok", "-g", "production"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Listing service instances for jp-tok region and for production resource group(s)...\n"
            "OK\n"
            "No service instance found.\n");
  auto json = Monitoring({"service-instances", "-r", "jp-tok", "-g", "production", "--output", "json"});
  EXPECT_EQ(json.out, "[]\n");
}

// Five rows from three pages of two, in search order, with none missing or repeated.
TEST_F(ServiceInstancesCommand, EveryPageOfALongListingIsShown) {
  auto run = Monitoring({"service-instances", "--all-regions", "--all-resource-groups", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Name                Region     State    Service Name     Platform Metrics   \n"
            "prod-monitor        us-south   active   ostrex-monitor   Enabled   \n"
            "dev-monitor         us-south   active   ostrex-monitor      \n"
            "staging & qa <eu>   eu-de      active   ostrex-monitor      \n"
            "Überwachung-café    eu-de      active   ostrex-monitor      \n"
            "監視インスタンス    jp-tok     active   ostrex-monitor      \n");
  auto searches = Recorded("POST", "/v3/resources/search");
  ASSERT_GE(searches.size(), 2u);
  // The request for the second page carries the cursor from the first answer.
  EXPECT_TRUE(nlohmann::json::parse(searches[1].value("body", "{}"), nullptr, false).contains("search_cursor"));
}

// Items as a search service may send them: a property or the document's
// parameters missing in one item must not borrow another item's values.
TEST_F(ServiceInstancesCommand, EachRowReadsOnlyItsOwnItem) {
  // Three items, each lacking different fields, stand in for a search page.
  nlohmann::json answer = {
      {"limit", 10},
      {"items",
       {{{"crn", "crn:a"},
         {"name", "receiver"},
         {"region", "us-south"},
         {"service_name", "ostrex-monitor"},
         {"doc", {{"state", "active"}, {"parameters", {{"default_receiver", true}}}}}},
        {{"crn", "crn:b"}, {"name", "no-region"}, {"service_name", "ostrex-monitor"}, {"doc", {{"state", "provisioning"}}}},
        {{"crn", "crn:c"}, {"name", "no-doc"}, {"region", "eu-gb"}}}},
  };
  // A fault with status 200 replaces the sandbox's search answer with this body.
  AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 200}, {"body", answer.dump()}});
  auto run = Monitoring({"service-instances", "-g", "all", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A missing top-level field prints <nil> (the region of no-region, the service_name of no-doc),
  // while a missing doc field prints empty (no-doc's state); only receiver shows Enabled, and
  // State is "provisioning" plus 3, i.e. 15 wide.
  EXPECT_EQ(run.out,
            "Name        Region     State          Service Name     Platform Metrics   \n"
            "receiver    us-south   active         ostrex-monitor   Enabled   \n"
            "no-region   <nil>      provisioning   ostrex-monitor      \n"
            "no-doc      eu-gb                     <nil>               \n");
}

// Every failure exits with 1; the progress line, printed before the failing request, appears only
// in the plain table form.
TEST_F(ServiceInstancesCommand, ServiceFailuresPrintFailedAndExitWithOne) {
  const nlohmann::json groupsDown = {{"method", "GET"}, {"path", "/v2/resource_groups"}, {"status", 500},
                                     {"body", R"({"errors":[{"code":"down","message":"resource manager is down"}]})"}};
  // 500: a failure the search is not asked again for (a 503 would be retried).
  const nlohmann::json searchDown = {{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 500},
                                     {"body", R"({"errors":[{"message":"search is unavailable"}]})"}};
  // The first page is served, the second one fails: a partial list must not
  // pass for the whole account.
  const nlohmann::json firstPageServed = {{"method", "POST"}, {"path", "/v3/resources/search"}, {"action", "delay"}};
  const std::string progress = "Listing service instances for us-south region and for Default resource group(s)...\n";
  const std::string allProgress = "Listing service instances for all region and for all resource group(s)...\n";
  struct Case {
    const char* name;
    std::vector<nlohmann::json> faults;
    std::vector<std::string> flags;
    std::string out;
    std::string err;
    // Searches made before the failure; none when the group lookup fails, because the query needs
    // the group's id.
    std::size_t searches;
  } cases[] = {
      {"group listing fails", {groupsDown}, {}, progress,
       "FAILED\nSomething went wrong. resource manager is down\n\n", 0},
      {"group listing fails under json", {groupsDown}, {"--output", "json"}, "",
       "FAILED\nSomething went wrong. resource manager is down\n\n", 0},
      {"search fails", {searchDown}, {}, progress, "FAILED\nSomething went wrong. search is unavailable\n\n", 1},
      {"search fails quietly", {searchDown}, {"--quiet"}, "", "FAILED\nSomething went wrong. search is unavailable\n\n",
       1},
      {"a later page fails", {firstPageServed, searchDown}, {"--all-regions", "--arg"}, allProgress,
       "FAILED\nSomething went wrong. search is unavailable\n\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The suite shares one sandbox, so faults and requests of earlier cases are cleared first.
    ASSERT_TRUE(sandbox_->ClearFaults());
    ASSERT_TRUE(sandbox_->ClearRequests());
    for (const auto& fault : c.faults) AddFault(fault);
    std::vector<std::string> args{"service-instances"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto run = Monitoring(args);
    EXPECT_EQ(run.status, 1);
    // out holds at most the progress line: rows of a served page are not printed when a later page
    // fails.
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Recorded("POST", "/v3/resources/search").size(), c.searches);
  }
}

}  // namespace
}  // namespace monitoring::e2e
