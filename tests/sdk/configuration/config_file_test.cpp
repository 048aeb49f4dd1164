/*
 * Tests ConfigFile over a disk persistor for two data types, QVConfigData and CFConfigData.
 * Loading happens lazily on the first read or write, and after that the in-memory copy is the only
 * source, so the file is never re-read. write re-serializes the typed fields in field order and
 * stamps the version. writeRaw saves the raw key map sorted by bytes and keeps unknown keys. Every
 * load or save failure reaches the error handler once, leaves the file as it was and keeps the
 * change in memory. Each fixture gives its files a fresh temporary directory and a Recorder that
 * captures the reported messages.
 */
#include "sdk/configuration/config_file.hpp"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdk/configuration/cf_config_data.hpp"
#include "sdk/configuration/qv_config_data.hpp"
#include "sdk/configuration/test_support.hpp"

namespace monitoring::sdk::configuration {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Exact bytes of a freshly created host file: every QVConfigData key in declaration order with its
// default, two-space indentation and no newline after the closing brace.
const char kEmptyHostFile[] = R"({
  "APIEndpoint": "",
  "ConsoleEndpoint": "",
  "CloudType": "",
  "CloudName": "",
  "Region": "",
  "RegionID": "",
  "IAMEndpoint": "",
  "IAMToken": "",
  "IAMRefreshToken": "",
  "Account": {
    "GUID": "",
    "Name": "",
    "Owner": ""
  },
  "ResourceGroup": {
    "GUID": "",
    "Name": "",
    "State": "",
    "Default": false,
    "QuotaID": ""
  },
  "LoginAt": "0001-01-01T00:00:00Z",
  "CFEETargeted": false,
  "CFEEEnvID": "",
  "PluginRepos": null,
  "SSLDisabled": false,
  "Locale": "",
  "Trace": "",
  "ColorEnabled": "",
  "HTTPTimeout": 0,
  "CLIInfoEndpoint": "",
  "CheckCLIVersionDisabled": false,
  "UsageStatsDisabled": false,
  "SDKVersion": "",
  "UpdateCheckInterval": 0,
  "UpdateRetryCheckInterval": 0,
  "UpdateNotificationInterval": 0
})";

// Collects each reported error message; the handler captures this, so the Recorder must outlive
// any ConfigFile given its handler.
struct Recorder {
  std::vector<std::string> errors;
  ErrorHandler handler() {
    return [this](const Error& e) { errors.push_back(e.message); };
  }
};

class HostFileTest : public ::testing::Test {
 protected:
  // Builds a ConfigFile whose persistor points at path; nothing touches the disk until the first
  // read or write.
  std::unique_ptr<ConfigFile<QVConfigData>> Open(const std::string& path) {
    return std::make_unique<ConfigFile<QVConfigData>>(NewQVConfigData(), std::make_shared<DiskPersistor>(path),
                                                      recorder.handler());
  }
  TempDir dir;
  Recorder recorder;
};

TEST_F(HostFileTest, FirstAccessCreatesFileWithEveryKeyInOrder) {
  const std::string path = dir / "home/.nimbrel/config.json";
  auto file = Open(path);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing happens before the first access
  // The first read loads, finds no file and saves the defaults, creating the missing parent
  // directories on the way.
  EXPECT_EQ(file->read([](const QVConfigData& d) { return d.Locale; }), "");

  EXPECT_EQ(ReadFile(path), kEmptyHostFile);
  // The file is private to its owner (0600), and each directory created on the way gets 0700.
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(dir / "home"), 0700u);
  EXPECT_EQ(ModeOf(dir / "home/.nimbrel"), 0700u);
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(HostFileTest, FileIsLoadedOnceAndNeverReRead) {
  const std::string path = dir / "config.json";
  WriteFile(path, R"({"Region": "us-south"})");
  auto file = Open(path);
  // The first read loads the file; the rewrite below is not seen because the loaded copy is kept.
  EXPECT_EQ(file->read([](const QVConfigData& d) { return d.Region; }), "us-south");
  WriteFile(path, R"({"Region": "eu-de"})");
  EXPECT_EQ(file->read([](const QVConfigData& d) { return d.Region; }), "us-south");
}

// Known keys mixed with unknown ones, including nested values, a decimal number and characters
// that the raw writer escapes.
const char kFileWithUnknownKeys[] = R"({
  "Region": "us-south",
  "IAMToken": "Bearer old",
  "SDKVersion": "0.1.0",
  "HTTPTimeout": 30,
  "UpdateCheckInterval": 86400000000000,
  "zExtra": {"b": 1, "a": 2.5, "c": [3, {"y": true, "x": null}]},
  "AExtra": "<keep & this>"
})";

TEST_F(HostFileTest, TypedWriteStampsVersionAndDropsUnknownKeys) {
  const std::string path = dir / "config.json";
  WriteFile(path, kFileWithUnknownKeys);
  auto file = Open(path);
  // A typed write saves only the known fields, in field order, so both Extra keys vanish and
  // SDKVersion changes from 0.1.0 to 0.3.0.
  file->write([](QVConfigData& d) { d.RegionID = "r-1"; });

  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("Extra"), std::string::npos);
  EXPECT_NE(text.find("\"SDKVersion\": \"0.3.0\""), std::string::npos);
  EXPECT_NE(text.find("\"RegionID\": \"r-1\""), std::string::npos);
  // Large integers are written back digit for digit.
  EXPECT_NE(text.find("\"UpdateCheckInterval\": 86400000000000,"), std::string::npos);
  EXPECT_LT(text.find("\"Region\""), text.find("\"RegionID\""));
  // The saved text ends at the closing brace with no trailing newline.
  EXPECT_NE(text.back(), '\n');
  EXPECT_TRUE(recorder.errors.empty());

  // A later token write keeps what the typed write produced.
  file->writeRaw([](QVConfigData& d) {
    // The callback sets both the typed field and the raw map; writeRaw saves the raw map, which
    // already holds what the typed write produced.
    d.IAMToken = "Bearer new";
    d.raw.values["IAMToken"] = d.IAMToken;
  });
  EXPECT_NE(ReadFile(path).find("\"SDKVersion\": \"0.3.0\""), std::string::npos);
}

TEST_F(HostFileTest, TokenWriteKeepsUnknownKeysSortedAndLeavesVersion) {
  const std::string path = dir / "config.json";
  WriteFile(path, kFileWithUnknownKeys);
  auto file = Open(path);
  file->writeRaw([](QVConfigData& d) {
    d.IAMToken = "Bearer new";
    d.raw.values["IAMToken"] = d.IAMToken;
  });

  EXPECT_EQ(ReadFile(path), R"({
  "AExtra": "\u003ckeep \u0026 this\u003e",
  "HTTPTimeout": 30,
  "IAMToken": "Bearer new",
  "Region": "us-south",
  "SDKVersion": "0.1.0",
  "UpdateCheckInterval": 86400000000000,
  "zExtra": {
    "a": 2.5,
    "b": 1,
    "c": [
      3,
      {
        "x": null,
        "y": true
      }
    ]
  }
})");
  // The typed view shows the change because the callback set the field as well as the raw value.
  EXPECT_EQ(file->read([](const QVConfigData& d) { return d.IAMToken; }), "Bearer new");
  EXPECT_TRUE(recorder.errors.empty());
}

// A string with a stray byte or half a surrogate pair is read as the host
// reads it, with U+FFFD in its place, and written back that way.
TEST_F(HostFileTest, BadCharactersAreReadAndWrittenBackAsReplacementCharacters) {
  const std::string path = dir / "config.json";
  WriteFile(path, "{\"Region\": \"us\xffsouth\", \"zExtra\": \"half \\ud800 pair\"}");
  auto file = Open(path);
  EXPECT_EQ(file->read([](const QVConfigData& d) { return d.Region; }), "us\xef\xbf\xbdsouth");
  file->writeRaw([](QVConfigData& d) {
    d.IAMToken = "Bearer new";
    d.raw.values["IAMToken"] = d.IAMToken;
  });
  EXPECT_EQ(ReadFile(path), "{\n  \"IAMToken\": \"Bearer new\",\n  \"Region\": \"us\xef\xbf\xbdsouth\",\n"
                            "  \"zExtra\": \"half \xef\xbf\xbd pair\"\n}");
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(HostFileTest, TokenWriteOnNewFileWritesEveryKeySorted) {
  const std::string path = dir / "config.json";
  auto file = Open(path);
  // On a missing file the raw map starts from the defaults, so every key is written, not just the
  // one set here.
  file->writeRaw([](QVConfigData& d) {
    d.IAMToken = "Bearer t";
    d.raw.values["IAMToken"] = d.IAMToken;
  });
  const std::string text = ReadFile(path);
  EXPECT_LT(text.find("\"APIEndpoint\""), text.find("\"Account\""));  // byte order, not field order
  EXPECT_NE(text.find("\"IAMToken\": \"Bearer t\""), std::string::npos);
  // The zero time is saved in its text form.
  EXPECT_NE(text.find("\"LoginAt\": \"0001-01-01T00:00:00Z\""), std::string::npos);
}

// Calls Unmarshal directly, without a ConfigFile, and compares only the fields the cases touch.
TEST_F(HostFileTest, DecodingRules) {
  struct Case {
    const char* name;
    const char* file;
    // A plain function pointer, to which each captureless lambda below converts.
    QVConfigData (*expect)();
  };
  const Case cases[] = {
      {"keys match ignoring case", R"({"apiendpoint": "https://api", "REGION": "eu-de"})",
       [] {
         QVConfigData d;
         d.APIEndpoint = "https://api";
         d.Region = "eu-de";
         return d;
       }},
      {"null leaves the field alone and lists stay null", R"({"Region": null, "PluginRepos": null})",
       [] { return QVConfigData{}; }},
      {"nested records and lists", R"({"Account": {"guid": "a1", "Name": "acc"}, "PluginRepos": [{"Name": "r", "URL": "u"}]})",
       [] {
         QVConfigData d;
         d.Account = {"a1", "acc", ""};
         d.PluginRepos = std::vector<PluginRepo>{{"r", "u"}};
         return d;
       }},
      {"times keep their offset", R"({"LoginAt": "2024-03-01T10:20:30.5+05:30"})",
       [] {
         QVConfigData d;
         d.LoginAt = *ParseRFC3339("2024-03-01T10:20:30.5+05:30");
         return d;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVConfigData got;
    // Each case must decode without error; the expected object starts from default construction.
    ASSERT_TRUE(got.Unmarshal(c.file).has_value());
    QVConfigData want = c.expect();
    EXPECT_EQ(got.APIEndpoint, want.APIEndpoint);
    EXPECT_EQ(got.Region, want.Region);
    EXPECT_EQ(got.Account, want.Account);
    EXPECT_EQ(got.PluginRepos, want.PluginRepos);
    EXPECT_EQ(got.LoginAt, want.LoginAt);
    // The offset taken from the text, 19800 seconds for +05:30, is checked on its own as well as
    // in the whole value.
    EXPECT_EQ(got.LoginAt.offsetSeconds, want.LoginAt.offsetSeconds);
  }
}

TEST_F(HostFileTest, TimeTextSurvivesARewrite) {
  const std::string path = dir / "config.json";
  WriteFile(path, R"({"LoginAt": "2024-03-01T10:20:30.120000000-07:00"})");
  auto file = Open(path);
  // An empty typed write still saves, so LoginAt is re-formatted: the fraction .120000000 loses
  // its trailing zeros to become .12, and the -07:00 offset is kept.
  file->write([](QVConfigData&) {});
  EXPECT_NE(ReadFile(path).find("\"LoginAt\": \"2024-03-01T10:20:30.12-07:00\""), std::string::npos);
}

// A file the program cannot read or decode must reach the handler and must
// survive every later setter untouched.
TEST_F(HostFileTest, UnloadableFileIsReportedAndNeverOverwritten) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: a directory stands where the file should be
    // Region after the failed load. A syntax error or a non-object keeps the defaults, while a bad
    // value for another key still lets Region be decoded, even when that key comes first.
    std::string expectRegion;
  };
  const Case cases[] = {
      {"not JSON", "{\"Region\": \"us-south\",", ""},
      {"wrong type for a known key", R"({"Region": "us-south", "HTTPTimeout": "30"})", "us-south"},
      {"fraction for an integer key", R"({"HTTPTimeout": 1.5, "Region": "us-south"})", "us-south"},
      {"not an object", "[1, 2]", ""},
      {"unreadable (a directory)", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own directory and Recorder so that the error count starts at zero.
    TempDir local;
    const std::string path = local / "config.json";
    if (c.content) WriteFile(path, c.content);
    else std::filesystem::create_directories(path);
    Recorder rec;
    ConfigFile<QVConfigData> file(NewQVConfigData(), std::make_shared<DiskPersistor>(path), rec.handler());

    EXPECT_EQ(file.read([](const QVConfigData& d) { return d.Region; }), c.expectRegion);
    // Exactly one report for the load, and it names the file.
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_NE(rec.errors[0].find("config.json"), std::string::npos) << rec.errors[0];

    // Both saves are refused because the load failed; each adds one report, for three in all.
    file.write([](QVConfigData& d) { d.Locale = "de_DE"; });
    file.writeRaw([](QVConfigData& d) {
      d.IAMToken = "Bearer x";
      d.raw.values["IAMToken"] = d.IAMToken;
    });
    EXPECT_EQ(rec.errors.size(), 3u) << "each refused save is reported";
    EXPECT_EQ(file.read([](const QVConfigData& d) { return d.Locale; }), "de_DE") << "the change stays in memory";
    if (c.content) {
      EXPECT_EQ(ReadFile(path), c.content);
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    }
  }
}

// Runs work on a thread of its own without the capabilities that let root
// read and write any file whatever its permission bits. Capabilities belong
// to a thread, so the permission bits count there even when the tests run as
// root, and the rest of the test program keeps its rights. Answers false,
// without running the work, where the capabilities cannot be changed (a
// sandbox that forbids the calls).
template <class Work>
bool WithoutPermissionOverride(Work work) {
  bool dropped = false;
  std::thread([&] {
    // Version 3 takes two data words for the 64 capability bits; pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0) return;
    // Clears each bit in the effective set only: the word is cap / 32 and the bit is cap % 32, so
    // CAP_DAC_READ_SEARCH, number 2, is bit 2 of word 0.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) caps[cap / 32].effective &= ~(1u << (cap % 32));
    if (::syscall(SYS_capset, &header, caps) != 0) return;
    // Set only after both calls succeed, so the work runs only once the override is gone.
    dropped = true;
    work();
  }).join();
  return dropped;
}

TEST_F(HostFileTest, FileWithoutReadPermissionIsReportedAndKept) {
  const std::string path = dir / "config.json";
  WriteFile(path, R"({"Region": "us-south"})");
  ::chmod(path.c_str(), 0200);
  const bool ran = WithoutPermissionOverride([&] {
    auto file = Open(path);
    EXPECT_EQ(file->read([](const QVConfigData& d) { return d.Region; }), "");
    file->write([](QVConfigData& d) { d.Region = "eu-de"; });
  });
  ::chmod(path.c_str(), 0600);
  if (!ran) GTEST_SKIP() << "the permission bits cannot be made to count for this process";
  EXPECT_EQ(ReadFile(path), R"({"Region": "us-south"})");
  // One report for the failed load and one for the refused save.
  EXPECT_EQ(recorder.errors.size(), 2u);
}

TEST_F(HostFileTest, SaveFailureIsReportedAndChangeKeptInMemory) {
  const std::string path = dir / "config.json";
  auto file = Open(path);
  // Forces the load, which creates the file, so the next write is a save rather than a first load.
  file->read([](const QVConfigData&) { return 0; });
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/blocker");  // a non-empty directory cannot be replaced
  file->write([](QVConfigData& d) { d.Region = "eu-de"; });
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(file->read([](const QVConfigData& d) { return d.Region; }), "eu-de");
}

class CFFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<ConfigFile<CFConfigData>> Open(const std::string& path) {
    return std::make_unique<ConfigFile<CFConfigData>>(NewCFConfigData(), std::make_shared<DiskPersistor>(path),
                                                      recorder.handler());
  }
  TempDir dir;
  Recorder recorder;
};

TEST_F(CFFileTest, OtherFormatVersionsReadAsEmptyWithoutReport) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"version 2", R"({"ConfigVersion": 2, "AccessToken": "bearer a.b.c", "Target": "https://api"})"},
      {"no version", R"({"AccessToken": "bearer a.b.c", "Target": "https://api"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    const std::string path = local / ".cf/config.json";
    WriteFile(path, c.file);
    Recorder rec;
    ConfigFile<CFConfigData> file(NewCFConfigData(), std::make_shared<DiskPersistor>(path), rec.handler());
    // A file whose ConfigVersion is not 3, or is absent, reads as an empty object with no report.
    auto [token, target, client] = file.read([](const CFConfigData& d) {
      return std::tuple{d.AccessToken, d.Target, d.UAAOAuthClient};
    });
    EXPECT_EQ(token, "");
    EXPECT_EQ(target, "");
    EXPECT_EQ(client, "") << "construction defaults are dropped too";
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(ReadFile(path), c.file) << "not rewritten by reading";

    file.write([](CFConfigData& d) { d.Locale = "fr_FR"; });
    // The first write replaces the file and stamps version 3.
    EXPECT_NE(ReadFile(path).find("\"ConfigVersion\": 3,"), std::string::npos);
  }
}

TEST_F(CFFileTest, QuotaGUIDIsLeftOutWhenEmpty) {
  const std::string path = dir / "config.json";
  auto file = Open(path);
  // Brace order follows the struct: GUID first, empty here, then the name and the limits.
  file->write([](CFConfigData& d) { d.OrganizationFields = {"o1", "org", {"", "q", 1, 2, 3, 4, true, 5}}; });
  EXPECT_NE(ReadFile(path).find(R"("QuotaDefinition": {
      "name": "q",
      "memory_limit": 1,
      "instance_memory_limit": 2,
      "total_routes": 3,
      "total_services": 4,
      "non_basic_services_allowed": true,
      "app_instance_limit": 5
    })"),
            std::string::npos)
      << ReadFile(path);
  // Once set, guid is written first in the object.
  file->write([](CFConfigData& d) { d.OrganizationFields.QuotaDefinition.GUID = "g1"; });
  EXPECT_NE(ReadFile(path).find(R"("QuotaDefinition": {
      "guid": "g1",
      "name": "q",)"),
            std::string::npos);
}

TEST_F(CFFileTest, NewFileHoldsDefaultsAndVersion3) {
  const std::string path = dir / ".cf/config.json";
  auto file = Open(path);
  // Forces the first load, which creates the file.
  file->read([](const CFConfigData&) { return 0; });
  const std::string text = ReadFile(path);
  // rfind with position 0 tests that the text starts with this prefix: the version first, then
  // Target.
  EXPECT_EQ(text.rfind("{\n  \"ConfigVersion\": 3,\n  \"Target\": \"\",", 0), 0u) << text;
  EXPECT_NE(text.find("\"UAAOAuthClient\": \"cf\","), std::string::npos);
  EXPECT_NE(text.find("\"AsyncTimeout\": 0,"), std::string::npos);
  EXPECT_NE(text.find("\"PluginRepos\": null,"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n  \"MinRecommendedCLIVersion\": \"\"\n}")) << text;
}

}  // namespace
}  // namespace monitoring::sdk::configuration
