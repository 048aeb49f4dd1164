// The repository as the plugin reads it: the host file's values, a login of
// either file, and files that reading leaves as they were.
#include "sdk/repository/read_writer.hpp"

#include <gtest/gtest.h>

#include "sdk/configuration/test_support.hpp"

namespace monitoring::sdk::configuration {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Each test gets a fresh temporary directory with the host file at config.json and the Cloud
// Foundry file at .cf/config.json beneath it; errors gathers every message the reader reports, so
// a test can require that none came.
class PluginRepositoryTest : public ::testing::Test {
 protected:
  std::string HostPath() const { return dir / "config.json"; }
  std::string CFPath() const { return dir / ".cf/config.json"; }
  std::unique_ptr<ReadWriter> Open() {
    // Each call builds a new reader over both paths, so a test that rewrites the files and opens
    // again reads the new contents.
    return NewCoreConfigFromPath(CFPath(), HostPath(), [this](const Error& e) { errors.push_back(e.message); });
  }
  TempDir dir;
  std::vector<std::string> errors;
};

TEST_F(PluginRepositoryTest, ReadsTheHostSettingsAndLeavesTheFilesAsTheyWere) {
  // The host file sets every value the test reads, plus a key the reader does not know, whose
  // presence must neither stop reading nor change the file.
  const std::string host = R"({"Region":"us-south","RegionID":"r-1","IAMEndpoint":"https://iam.localhost",)"
                           R"("IAMToken":"Bearer t","IAMRefreshToken":"rt","ResourceGroup":{"GUID":"g","Name":"default",)"
                           R"("State":"ACTIVE","Default":true,"QuotaID":"q"},"Locale":"de_DE","Trace":"true",)"
                           R"("ColorEnabled":"false","HTTPTimeout":4294967299,"Unknown":[1]})";
  const std::string cf = R"({"ConfigVersion":3,"AccessToken":"bearer cf"})";
  WriteFile(HostPath(), host);
  WriteFile(CFPath(), cf);
  auto repo = Open();
  EXPECT_EQ(repo->CurrentRegion(), (Region{"r-1", "us-south"}));
  EXPECT_EQ(repo->CurrentResourceGroup(), (ResourceGroup{"g", "default", "ACTIVE", true, "q"}));
  EXPECT_EQ(repo->IAMEndpoint(), "https://iam.localhost");
  EXPECT_EQ(repo->IAMToken(), "Bearer t");
  EXPECT_EQ(repo->IAMRefreshToken(), "rt");
  EXPECT_EQ(repo->Locale(), "de_DE");
  EXPECT_EQ(repo->Trace(), "true");
  EXPECT_EQ(repo->ColorEnabled(), "false");
  // 4294967299 is 2^32 + 3: wrapping to 32 bits would give 3, while clamping gives the largest
  // int.
  EXPECT_EQ(repo->HTTPTimeout(), 2147483647) << "clamped, not wrapped";
  EXPECT_TRUE(repo->IsLoggedIn());
  // Byte-for-byte comparison shows that reading rewrote neither file.
  EXPECT_EQ(ReadFile(HostPath()), host);
  EXPECT_EQ(ReadFile(CFPath()), cf);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PluginRepositoryTest, EitherFilesAccessTokenIsALogin) {
  // Only an access token counts as a login: refresh tokens alone do not, and in these cases a
  // Cloud Foundry file counts only when its ConfigVersion is 3.
  struct Case {
    const char* name;
    std::string host;
    std::string cf;  // empty: no such file
    bool loggedIn;
  } cases[] = {
      {"IAM token", R"({"IAMToken":"Bearer t"})", "", true},
      {"Cloud Foundry token", "{}", R"({"ConfigVersion":3,"AccessToken":"bearer cf"})", true},
      {"neither", R"({"IAMRefreshToken":"rt"})", R"({"ConfigVersion":3,"RefreshToken":"rt"})", false},
      {"a Cloud Foundry file of another version", "{}", R"({"ConfigVersion":2,"AccessToken":"bearer cf"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole directory goes per case, so no Cloud Foundry file from an earlier case survives
    // into one that has none.
    std::filesystem::remove_all(dir.path());
    WriteFile(HostPath(), c.host);
    if (!c.cf.empty()) WriteFile(CFPath(), c.cf);
    EXPECT_EQ(Open()->IsLoggedIn(), c.loggedIn);
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace monitoring::sdk::configuration
