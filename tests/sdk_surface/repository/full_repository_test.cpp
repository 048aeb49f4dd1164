/*
 * Tests the full configuration repository, which joins a host config file and a Cloud Foundry
 * config file under .cf. The repository loads each file on first use, reports load errors through
 * an optional callback, and rewrites a file on each setter. Tests cover which file each setter
 * touches and the community plugin repository added only when the CF file is missing at
 * construction. They also cover plugin repo lookup by case-insensitive name, target and session
 * checks derived from stored values and token claims, clearing session or API state, and a single
 * load under concurrent first readers.
 */
#include "sdk_surface/repository/full_read_writer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "sdk/configuration/test_support.hpp"
#include "sdk/session/token_support.hpp"

namespace monitoring::sdk::configuration {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using session::testing::TokenWithPayload;
using testing::WriteFile;

class RepositoryTest : public ::testing::Test {
 protected:
  std::string HostPath() const { return dir / "config.json"; }
  std::string CFPath() const { return dir / ".cf/config.json"; }
  // The callback collects load errors into errors; most tests expect the list to stay empty.
  std::unique_ptr<FullReadWriter> Open() {
    return NewFullCoreConfigFromPath(CFPath(), HostPath(), [this](const Error& e) { errors.push_back(e.message); });
  }
  TempDir dir;
  std::vector<std::string> errors;
};

TEST_F(RepositoryTest, NothingIsLoadedUntilUsedAndHostGettersLeaveCFFileAlone) {
  auto repo = Open();
  // Opening reads and writes nothing; SetRegion is what first creates the host file, and it leaves
  // the CF file absent.
  EXPECT_FALSE(std::filesystem::exists(HostPath()));
  repo->SetRegion({"r-id", "us-south"});
  EXPECT_TRUE(std::filesystem::exists(HostPath()));
  EXPECT_EQ(repo->CurrentRegion(), (Region{"r-id", "us-south"}));
  EXPECT_FALSE(std::filesystem::exists(CFPath()));
  EXPECT_TRUE(errors.empty());
}

TEST_F(RepositoryTest, CommunityPluginRepoOnlyWhenCFFileIsMissingAtConstruction) {
  struct Case {
    const char* name;
    bool fileExists;
    std::optional<std::string> urlSetting;
    std::string wantRepos;
  };
  const Case cases[] = {
      {"missing file, default address", false, std::nullopt,
       R"("PluginRepos": [
    {
      "Name": "CF-Community",
      "URL": "https://plugins.cloudfoundry.org"
    }
  ],)"},
      {"missing file, address from the setting", false, "https://repo.localhost",
       R"("URL": "https://repo.localhost")"},
      {"existing file", true, std::nullopt, R"("PluginRepos": null,)"},
  };
  // Whether the CF file exists is judged at construction. A missing file gets a PluginRepos list
  // holding the community entry, whose URL comes from MONITORING_CF_PLUGIN_REPO_URL when that is
  // set; an existing file keeps PluginRepos null.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    ScopedEnv env;
    env.Set("MONITORING_CF_PLUGIN_REPO_URL", c.urlSetting);
    const std::string cfPath = local / ".cf/config.json";
    if (c.fileExists) WriteFile(cfPath, R"({"ConfigVersion": 3})");
    auto repo = NewFullCoreConfigFromPath(cfPath, local / "config.json", nullptr);
    // A setter forces the CF file to be written, so its text can be searched.
    repo->CFConfig().SetAPIVersion("3.0");
    EXPECT_NE(ReadFile(cfPath).find(c.wantRepos), std::string::npos) << ReadFile(cfPath);
  }
}

TEST_F(RepositoryTest, PluginRepoListOperations) {
  auto repo = Open();
  EXPECT_FALSE(repo->PluginRepo("CF-Community").second);
  repo->SetPluginRepo({"CF-Community", "https://one"});
  repo->SetPluginRepo({"Other", "https://other"});
  repo->SetPluginRepo({"cf-community", "https://two"});
  EXPECT_EQ(repo->PluginRepos().size(), 3u) << "an entry of the same name is appended, not replaced";

  auto [found, ok] = repo->PluginRepo("cf-COMMUNITY");
  EXPECT_TRUE(ok);
  EXPECT_EQ(found, (PluginRepo{"CF-Community", "https://one"}));

  // Unset removes only the first case-insensitive match, leaving the later "cf-community" entry in
  // place.
  repo->UnsetPluginRepo("CF-COMMUNITY");
  EXPECT_EQ(repo->PluginRepos(),
            (std::vector<PluginRepo>{{"Other", "https://other"}, {"cf-community", "https://two"}}));
  repo->UnsetPluginRepo("Other");
  repo->UnsetPluginRepo("cf-community");
  EXPECT_TRUE(repo->PluginRepos().empty());
  EXPECT_NE(ReadFile(HostPath()).find("\"PluginRepos\": [],"), std::string::npos) << "emptied list is []";
}

TEST_F(RepositoryTest, UnsetPluginRepoWithoutMatchStillRewrites) {
  WriteFile(HostPath(), R"({"SDKVersion": "0.1.0", "Unknown": 1})");
  auto repo = Open();
  // Even with no match the host file is rewritten: SDKVersion is stamped as 0.3.0 and the Unknown
  // key is gone.
  repo->UnsetPluginRepo("nothing");
  const std::string text = ReadFile(HostPath());
  EXPECT_NE(text.find("\"SDKVersion\": \"0.3.0\""), std::string::npos);
  EXPECT_EQ(text.find("Unknown"), std::string::npos);
}

TEST_F(RepositoryTest, TargetChecks) {
  struct Case {
    const char* name;
    ResourceGroup group;
    Region region;
    std::string apiVersion, target;
    bool cfee;
    bool wantGroup, wantRegion, wantCF, wantCFEE, wantPublicCF;
  };
  // Traced rules: a group needs both id and name, while a region needs only its name. CF needs
  // both an API version and a target. CFEE is CF plus the CFEE flag, and public CF is CF without
  // it.
  const Case cases[] = {
      {"nothing targeted", {}, {}, "", "", false, false, false, false, false, false},
      {"group without name", {"g1", "", "", false, ""}, {}, "", "", false, false, false, false, false, false},
      {"group with both", {"g1", "dev", "", false, ""}, {}, "", "", false, true, false, false, false, false},
      {"region name only", {}, {"", "us-south"}, "", "", false, false, true, false, false, false},
      {"region id only", {}, {"r-1", ""}, "", "", false, false, false, false, false, false},
      {"CF target without API version", {}, {}, "", "https://api.cf", true, false, false, false, false, false},
      {"public CF", {}, {}, "3.1", "https://api.cf", false, false, false, true, false, true},
      {"enterprise CF", {}, {}, "3.1", "https://api.cf", true, false, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    auto repo = NewFullCoreConfigFromPath(local / ".cf/config.json", local / "config.json", nullptr);
    repo->SetResourceGroup(c.group);
    repo->SetRegion(c.region);
    repo->SetCFEETargeted(c.cfee);
    repo->CFConfig().SetAPIVersion(c.apiVersion);
    repo->CFConfig().SetAPIEndpoint(c.target);
    EXPECT_EQ(repo->HasTargetedResourceGroup(), c.wantGroup);
    EXPECT_EQ(repo->HasTargetedRegion(), c.wantRegion);
    EXPECT_EQ(repo->HasTargetedCF(), c.wantCF);
    EXPECT_EQ(repo->HasTargetedCFEE(), c.wantCFEE);
    EXPECT_EQ(repo->HasTargetedPublicCF(), c.wantPublicCF);
  }
}

TEST_F(RepositoryTest, RegionIsStoredAsTwoKeys) {
  auto repo = Open();
  repo->SetRegion({"mccp-1", "eu-de"});
  const std::string text = ReadFile(HostPath());
  EXPECT_NE(text.find("\"Region\": \"eu-de\",\n  \"RegionID\": \"mccp-1\","), std::string::npos) << text;
}

TEST_F(RepositoryTest, SessionGettersReadTokenClaims) {
  struct Case {
    const char* name;
    std::string iamToken, uaaToken;
    bool loggedIn, serviceID;
    std::string email, display, iamID, ims;
  };
  // These IAM claims supply email, IAM id and IMS account, and sub_type "ServiceId" marks a
  // service ID login.
  const std::string full = TokenWithPayload(
      R"({"email": "ada@example.com", "sub": "sub-1", "iam_id": "iam-1", "account": {"ims": "ims-1"}, "sub_type": "ServiceId"})");
  const std::string noEmail = TokenWithPayload(R"({"sub": "ServiceId-123", "sub_type": "serviceid"})");
  const std::string uaa = TokenWithPayload(R"({"email": "cf@example.com", "user_id": "u-1", "user_name": "cfuser"})");
  // With no email claim, display text falls back to sub and email to the UAA token's, and the
  // lowercase "serviceid" does not count as a service ID.
  const Case cases[] = {
      {"IAM token with claims", full, "", true, true, "ada@example.com", "ada@example.com", "iam-1", "ims-1"},
      {"no email: subject shown, UAA email used, service id is case-sensitive", noEmail, uaa, true, false,
       "cf@example.com", "ServiceId-123", "", ""},
      {"two-piece token is logged in with empty claims", "bearer a.b", "", true, false, "", "", "", ""},
      {"only the UAA token", "", uaa, true, false, "cf@example.com", "", "", ""},
      {"no tokens", "", "", false, false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    auto repo = NewFullCoreConfigFromPath(local / ".cf/config.json", local / "config.json", nullptr);
    repo->SetIAMToken(c.iamToken);
    repo->CFConfig().SetUAAToken(c.uaaToken);
    EXPECT_EQ(repo->IsLoggedIn(), c.loggedIn);
    EXPECT_EQ(repo->IsLoggedInWithServiceID(), c.serviceID);
    EXPECT_EQ(repo->UserEmail(), c.email);
    EXPECT_EQ(repo->UserDisplayText(), c.display);
    EXPECT_EQ(repo->IAMID(), c.iamID);
    EXPECT_EQ(repo->IMSAccountID(), c.ims);
  }
  TempDir local;
  auto repo = NewFullCoreConfigFromPath(local / ".cf/config.json", local / "config.json", nullptr);
  // The CF side reads user_id, user_name and email from the UAA token claims.
  repo->CFConfig().SetUAAToken(uaa);
  EXPECT_TRUE(repo->CFConfig().IsLoggedIn());
  EXPECT_EQ(repo->CFConfig().UserGUID(), "u-1");
  EXPECT_EQ(repo->CFConfig().Username(), "cfuser");
  EXPECT_EQ(repo->CFConfig().UserEmail(), "cf@example.com");
}

TEST_F(RepositoryTest, ClearSessionKeepsEndpointsAndRegion) {
  auto repo = Open();
  const Time login = *ParseRFC3339("2024-05-01T12:00:00Z");
  repo->SetAPIEndpoint("https://cloud.localhost");
  repo->SetRegion({"r-1", "us-south"});
  repo->SetIAMToken("bearer a.b.c");
  repo->SetIAMRefreshToken("refresh");
  repo->SetAccount({"acc", "Account", "owner"});
  repo->SetResourceGroup({"g", "dev", "active", true, "q"});
  repo->SetLoginAt(login);
  repo->CFConfig().SetUAAToken("bearer x.y.z");
  repo->CFConfig().SetUAARefreshToken("cf-refresh");
  repo->CFConfig().SetLoginAt(login);
  repo->CFConfig().SetOrganization({"o", "org", {}});
  repo->CFConfig().SetSpace({"s", "space", true});

  // ClearSession is expected to clear tokens, account, group, both login times, and the CF org and
  // space, while API endpoint and region stay.
  repo->ClearSession();

  EXPECT_FALSE(repo->IsLoggedIn());
  EXPECT_EQ(repo->IAMRefreshToken(), "");
  EXPECT_EQ(repo->CurrentAccount(), Account{});
  EXPECT_EQ(repo->CurrentResourceGroup(), ResourceGroup{});
  EXPECT_TRUE(repo->LoginAt().IsZero());
  EXPECT_TRUE(repo->CFConfig().LoginAt().IsZero());
  EXPECT_EQ(repo->CFConfig().UAARefreshToken(), "");
  EXPECT_FALSE(repo->CFConfig().HasTargetedOrganization());
  EXPECT_FALSE(repo->CFConfig().HasTargetedSpace());
  EXPECT_EQ(repo->APIEndpoint(), "https://cloud.localhost");
  EXPECT_EQ(repo->CurrentRegion(), (Region{"r-1", "us-south"}));
  // A cleared login time is written to both files as the zero time in RFC 3339 form.
  EXPECT_NE(ReadFile(HostPath()).find("\"LoginAt\": \"0001-01-01T00:00:00Z\""), std::string::npos);
  EXPECT_NE(ReadFile(CFPath()).find("\"LoginAt\": \"0001-01-01T00:00:00Z\""), std::string::npos);

  // A fresh repository sees the same on disk.
  auto again = Open();
  EXPECT_FALSE(again->IsLoggedIn());
  EXPECT_EQ(again->APIEndpoint(), "https://cloud.localhost");
}

TEST_F(RepositoryTest, UnsetAPIClearsBothFiles) {
  auto repo = Open();
  repo->SetAPIEndpoint("https://cloud.localhost");
  repo->SetConsoleEndpoint("https://console.localhost");
  repo->SetIAMEndpoint("https://iam.localhost");
  repo->SetCloudName("cloud");
  repo->SetCloudType("public");
  repo->SetRegion({"r-1", "us-south"});
  repo->SetCFEETargeted(true);
  repo->SetCFEEEnvID("env");
  repo->SetIAMToken("bearer a.b.c");
  repo->CFConfig().SetAPIEndpoint("https://api.cf");
  repo->CFConfig().SetAPIVersion("3");
  repo->CFConfig().SetUAAEndpoint("https://uaa");
  repo->CFConfig().SetDopplerEndpoint("wss://doppler");

  // UnsetAPI clears endpoints, cloud name and type, region, CFEE state and the CF endpoints, but
  // leaves the tokens.
  repo->UnsetAPI();

  EXPECT_FALSE(repo->HasAPIEndpoint());
  EXPECT_EQ(repo->ConsoleEndpoint(), "");
  EXPECT_EQ(repo->IAMEndpoint(), "");
  EXPECT_EQ(repo->CloudName() + repo->CloudType() + repo->CFEEEnvID(), "");
  EXPECT_EQ(repo->CurrentRegion(), Region{});
  EXPECT_FALSE(repo->HasTargetedCFEE());
  EXPECT_EQ(repo->CFConfig().APIEndpoint() + repo->CFConfig().UAAEndpoint() + repo->CFConfig().DopplerEndpoint(), "");
  EXPECT_EQ(repo->IAMToken(), "bearer a.b.c") << "the login stays";
}

TEST_F(RepositoryTest, SharedSettingsGoToBothFiles) {
  auto repo = Open();
  repo->SetLocale("de_DE");
  repo->SetColorEnabled("false");
  repo->SetTrace("true");
  repo->SetSSLDisabled(true);
  // Locale, color, trace and SSL settings must appear with the same keys in both files.
  for (const std::string& path : {HostPath(), CFPath()}) {
    SCOPED_TRACE(path);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\"Locale\": \"de_DE\""), std::string::npos);
    EXPECT_NE(text.find("\"ColorEnabled\": \"false\""), std::string::npos);
    EXPECT_NE(text.find("\"Trace\": \"true\""), std::string::npos);
    EXPECT_NE(text.find("\"SSLDisabled\": true"), std::string::npos);
  }
  EXPECT_EQ(repo->Locale(), "de_DE");
  EXPECT_TRUE(repo->IsSSLDisabled());
}

TEST_F(RepositoryTest, TokenSettersKeepUnknownKeysOfBothFiles) {
  WriteFile(HostPath(), R"({"IAMToken": "old", "HostOnly": "keep"})");
  WriteFile(CFPath(), R"({"ConfigVersion": 3, "AccessToken": "old", "CFOnly": [1]})");
  auto repo = Open();
  repo->SetIAMToken("bearer new");
  repo->SetIAMRefreshToken("refresh");
  repo->CFConfig().SetUAAToken("bearer cf");
  repo->CFConfig().SetUAARefreshToken("cf-refresh");
  // Exact text: keys sorted, two-space indent, and the unknown keys HostOnly and CFOnly kept, with
  // ConfigVersion as read.
  EXPECT_EQ(ReadFile(HostPath()), R"({
  "HostOnly": "keep",
  "IAMRefreshToken": "refresh",
  "IAMToken": "bearer new"
})");
  EXPECT_EQ(ReadFile(CFPath()), R"({
  "AccessToken": "bearer cf",
  "CFOnly": [
    1
  ],
  "ConfigVersion": 3,
  "RefreshToken": "cf-refresh"
})");
  EXPECT_TRUE(errors.empty());
}

TEST_F(RepositoryTest, TypedValuesRoundTrip) {
  auto repo = Open();
  repo->SetHTTPTimeout(45);
  repo->SetUpdateCheckInterval(std::chrono::hours(24));
  repo->SetCheckCLIVersionDisabled(true);
  repo->SetUsageStatsDisabled(true);
  repo->SetCLIInfoEndpoint("https://info");
  // A second repository checks the values survive a save and reload, including the SDKVersion
  // stamped on save.
  auto again = Open();
  EXPECT_EQ(again->HTTPTimeout(), 45);
  EXPECT_EQ(again->UpdateCheckInterval(), std::chrono::hours(24));
  EXPECT_TRUE(again->CheckCLIVersionDisabled());
  EXPECT_TRUE(again->UsageStatsDisabled());
  EXPECT_EQ(again->CLIInfoEndpoint(), "https://info");
  EXPECT_EQ(again->SDKVersion(), "0.3.0");
}

TEST_F(RepositoryTest, UnreadableHostFileServesDefaultsAndReportsOnce) {
  // A host file that is not JSON yields defaults and exactly one error through the callback, and
  // its text stays as it was.
  WriteFile(HostPath(), "not json");
  auto repo = Open();
  EXPECT_EQ(repo->APIEndpoint(), "");
  EXPECT_FALSE(repo->IsLoggedIn());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(ReadFile(HostPath()), "not json");
}

// A persistor in memory that counts loads, to see several first readers at once.
class CountingPersistor : public Persistor {
 public:
  bool Exists() const override { return true; }
  Result<LoadOutcome> Load(DataInterface& data) override {
    ++loads;
    // The sleep keeps the first load running long enough for the eight readers to overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Unmarshal fills the repository data from JSON text, and a failure becomes the load's error.
    if (auto s = data.Unmarshal(R"({"APIEndpoint": "https://api"})"); !s) return std::unexpected(s.error());
    return LoadOutcome::Read;
  }
  Status Save(const DataInterface&) override { return {}; }
  std::atomic<int> loads{0};
};

TEST(RepositoryConcurrency, ConcurrentFirstReadersLoadOnce) {
  auto host = std::make_shared<CountingPersistor>();
  // Both sides use CountingPersistor, but only the host one is kept, to count its loads.
  auto repo = NewFullCoreConfigFromPersistor(std::make_shared<CountingPersistor>(), host, nullptr);
  std::vector<std::thread> readers;
  std::atomic<int> right{0};
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      if (repo->APIEndpoint() == "https://api") ++right;
    });
  }
  for (auto& t : readers) t.join();
  // One host load across eight concurrent readers, and every reader sees the loaded endpoint, so
  // none reads before that load completes.
  EXPECT_EQ(host->loads.load(), 1);
  EXPECT_EQ(right.load(), 8);
}

}  // namespace
}  // namespace monitoring::sdk::configuration
