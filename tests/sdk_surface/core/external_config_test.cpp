/*
 * Checks how a service picks up settings from outside the program: prefixed property lines,
 * credential files, environment variables and a VCAP_SERVICES JSON document. parsePropertyStrings
 * is tested alone on lists of lines, and ReadVCAPServicesProperties on values put into the
 * environment. ConfigureService is tested through a fixture that gives each test an empty working
 * directory, an empty home directory and cleared variables, so each call sees only the files and
 * variables that test creates. Results are read back through the service's getters and through the
 * type of its Client transport.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/core.hpp"
#include "sdk_surface/core/external_config.hpp"

namespace monitoring::core {
namespace {

namespace fs = std::filesystem;

// The service name "my-service" becomes the prefix MY_SERVICE_, which is matched case-sensitively
// and stripped. The rest of the name up to the first = is kept with any trailing space ("AUTH_TYPE
// "), while the line's outer white space and the value's white space are trimmed, Unicode spaces
// included. A zero-width space is not trimmed, so the prefix no longer matches. When a key
// repeats, the later line's value is kept.
TEST(PropertyLines, PrefixNamesAndValues) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // The expected property map; an empty map means the lines yield no property at all.
    ServiceProperties props;
  } cases[] = {
      {"plain", {"MY_SERVICE_URL=https://x.localhost"}, {{"URL", "https://x.localhost"}}},
      {"trimmed line and value", {"  MY_SERVICE_AUTH_TYPE =  iam  "}, {{"AUTH_TYPE ", "iam"}}},
      {"space before = keeps it in the name", {"MY_SERVICE_URL =https://x"}, {{"URL ", "https://x"}}},
      {"lower-case prefix does not match", {"my_service_URL=https://x"}, {}},
      {"nothing after the prefix", {"MY_SERVICE_=x"}, {}},
      {"comments blank lines no =", {"# MY_SERVICE_URL=x", "", "MY_SERVICE_URL"}, {}},
      {"later line wins", {"MY_SERVICE_URL=a", "MY_SERVICE_URL=b"}, {{"URL", "b"}}},
      {"value keeps inner =", {"MY_SERVICE_APIKEY=a=b"}, {{"APIKEY", "a=b"}}},
      {"other service ignored", {"OTHER_URL=x", "MY_SERVICEURL=y"}, {}},
      {"no-break space before the line", {"\u00a0MY_SERVICE_URL=https://x"}, {{"URL", "https://x"}}},
      {"Unicode spaces around the value", {"MY_SERVICE_URL=\u3000\u2003https://x\u00a0\u0085"}, {{"URL", "https://x"}}},
      {"a line of separators only", {"\u2028\u2029\u202f"}, {}},
      {"zero-width space is not white space", {"\u200bMY_SERVICE_URL=x"}, {}},
      {"a byte that is not UTF-8 is kept", {"MY_SERVICE_URL=x\xa0"}, {{"URL", "x\xa0"}}},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE makes a failure report name the case that failed, since all cases share one
    // loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parsePropertyStrings("my-service", c.lines), c.props);
  }
}

// Runs each test in an empty working directory with no credentials anywhere
// and restores the process state afterwards.
class ConfigureServiceTest : public ::testing::Test {
 protected:
  // The directory name carries the process id so concurrent runs of the binary don't share it.
  // USERPROFILE is pointed at the test's own home, so the home-file lookup finds only what a test
  // writes there. Every variable the tests set is cleared first in case the outer environment
  // already holds it.
  void SetUp() override {
    previous = fs::current_path();
    dir = fs::temp_directory_path() / ("configure-service-" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    fs::current_path(dir);
    setenv("USERPROFILE", (dir / "home").c_str(), 1);
    for (const char* name : kVariables) unsetenv(name);
    // This default URL is what a later test expects to remain after a configuration that fails.
    auto made = NewBaseService({"https://default.localhost", std::make_shared<BearerTokenAuthenticator>("t"), std::make_shared<http::CurlTransport>()});
    ASSERT_TRUE(made.has_value());
    service = *made;
  }
  // The working directory is restored before the test directory is removed, since the process is
  // still inside it.
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
    unsetenv("USERPROFILE");
    for (const char* name : kVariables) unsetenv(name);
  }
  void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  // Every variable any test here sets; both SetUp and TearDown clear all of them.
  static constexpr const char* kVariables[] = {
      "CORVAN_CREDENTIALS_FILE", "VCAP_SERVICES",          "MY_SERVICE_URL",     "MY_SERVICE_DISABLE_SSL",
      "MY_SERVICE_ENABLE_GZIP",  "MY_SERVICE_ENABLE_RETRIES", "MY_SERVICE_MAX_RETRIES"};
  fs::path previous, dir;
  std::shared_ptr<BaseService> service;
};

// Traces the file search order. A CORVAN_CREDENTIALS_FILE naming a missing file falls through to
// the working directory's file, which is used ahead of the home file. Once that file is removed
// the home file is used, and once the variable names an existing file that file wins. Both "true"
// and "True" switch a boolean setting on.
TEST_F(ConfigureServiceTest, CredentialsFileOrderAndSettings) {
  setenv("CORVAN_CREDENTIALS_FILE", (dir / "missing.env").c_str(), 1);
  Write(dir / "corvan-credentials.env",
        "MY_SERVICE_URL=https://wd.localhost\nMY_SERVICE_DISABLE_SSL=true\nMY_SERVICE_ENABLE_GZIP=True\n");
  Write(dir / "home" / "corvan-credentials.env", "MY_SERVICE_URL=https://home.localhost\n");
  ASSERT_TRUE(service->ConfigureService("my-service").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://wd.localhost");
  EXPECT_TRUE(service->IsSSLDisabled());
  EXPECT_TRUE(service->GetEnableGzipCompression());

  // The next call then finds the home file, showing that ConfigureService reads the files again on
  // every call.
  fs::remove(dir / "corvan-credentials.env");
  ASSERT_TRUE(service->ConfigureService("my-service").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://home.localhost");

  Write(dir / "named.env", "MY_SERVICE_URL=https://named.localhost\n");
  setenv("CORVAN_CREDENTIALS_FILE", (dir / "named.env").c_str(), 1);
  ASSERT_TRUE(service->ConfigureService("my-service").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://named.localhost");
}

// Each case starts from a service without retries and rewrites the working-directory file. With
// retries on, the expected defaults are 4 attempts and a 30 second longest wait, and "1" counts as
// true while "yes" does not.
TEST_F(ConfigureServiceTest, RetrySettingsAndUnreadableValues) {
  struct Case {
    const char* name;
    std::string lines;
    bool retrying;
    int retryMax;
    // Defaults to 30 s, the longest wait expected when no readable interval is given.
    std::chrono::milliseconds longestWait{30000};
  } cases[] = {
      {"yes is not true", "MY_SERVICE_ENABLE_RETRIES=yes\n", false, 0},
      {"true with unreadable count keeps the default", "MY_SERVICE_ENABLE_RETRIES=true\nMY_SERVICE_MAX_RETRIES=abc\n",
       true, 4},
      {"true with a count", "MY_SERVICE_ENABLE_RETRIES=1\nMY_SERVICE_MAX_RETRIES=7\nMY_SERVICE_RETRY_INTERVAL=2\n",
       true, 7, std::chrono::seconds(2)},
      {"the interval alone sets the longest wait", "MY_SERVICE_ENABLE_RETRIES=true\nMY_SERVICE_RETRY_INTERVAL=45\n", true,
       4, std::chrono::seconds(45)},
      {"an unreadable interval keeps the default", "MY_SERVICE_ENABLE_RETRIES=true\nMY_SERVICE_RETRY_INTERVAL=2s\n",
       true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the plain transport back, so a retrying transport seen afterwards can only come from
    // this case's file.
    service->DisableRetries();
    Write(dir / "corvan-credentials.env", c.lines);
    ASSERT_TRUE(service->ConfigureService("my-service").has_value());
    // Retries show up as Client being a RetryingTransport, whose RetryMax and RetryWaitMax hold
    // the configured values.
    const auto* retrying = dynamic_cast<const RetryingTransport*>(service->Client.get());
    EXPECT_EQ(retrying != nullptr, c.retrying);
    if (retrying) {
      EXPECT_EQ(retrying->Client().RetryMax, c.retryMax);
      EXPECT_EQ(retrying->Client().RetryWaitMax, c.longestWait);
    }
  }
}

// An empty name fails with a fixed message. A URL that doesn't parse makes the call fail and
// leaves the earlier URL in place. A variable in the environment takes precedence over
// VCAP_SERVICES, which is used once the variable is gone.
TEST_F(ConfigureServiceTest, ErrorsAndSourcePrecedence) {
  auto unnamed = service->ConfigureService("");
  ASSERT_FALSE(unnamed.has_value());
  EXPECT_EQ(unnamed.error().message, "serviceName was not specified");

  setenv("MY_SERVICE_URL", "{https://bad.localhost}", 1);
  EXPECT_FALSE(service->ConfigureService("my-service").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://default.localhost");

  setenv("MY_SERVICE_URL", "https://env.localhost", 1);
  // The entry is found by its name field even though the list it sits in is keyed "t".
  setenv("VCAP_SERVICES", R"({"t":[{"name":"my-service","credentials":{"url":"https://vcap.localhost"}}]})", 1);
  ASSERT_TRUE(service->ConfigureService("my-service").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://env.localhost");

  unsetenv("MY_SERVICE_URL");
  ASSERT_TRUE(service->ConfigureService("my-service").has_value());
  EXPECT_EQ(service->GetServiceURL(), "https://vcap.localhost");
}

// An entry is found either by its name in any list or through the list keyed by the service name,
// taking that list's first entry. Credential keys become upper-case properties, and AUTH_TYPE is
// added: basic for a username and password, iam otherwise. Empty values, no match, a list that
// isn't an array, or text that isn't JSON all give an empty map.
TEST_F(ConfigureServiceTest, VcapServicesEntries) {
  struct Case {
    const char* name;
    std::string vcap;
    ServiceProperties props;
  } cases[] = {
      {"by name", R"({"any":[{"name":"other"},{"name":"my-service","credentials":{"apikey":"k","username":"u"}}]})",
       {{"APIKEY", "k"}, {"USERNAME", "u"}, {"AUTH_TYPE", "iam"}}},
      {"by type, first entry", R"({"my-service":[{"name":"a","credentials":{"username":"u","password":"p"}},
                                   {"name":"b","credentials":{"url":"x"}}]})",
       {{"USERNAME", "u"}, {"PASSWORD", "p"}, {"AUTH_TYPE", "basic"}}},
      {"url only", R"({"my-service":[{"credentials":{"url":"https://u.localhost"}}]})",
       {{"URL", "https://u.localhost"}, {"AUTH_TYPE", "iam"}}},
      {"empty values", R"({"my-service":[{"credentials":{"url":""}}]})", {}},
      {"no match", R"({"other":[{"name":"x","credentials":{"url":"u"}}]})", {}},
      {"malformed", R"({"my-service":{"name":"x"}})", {}},
      {"not JSON", "{", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("VCAP_SERVICES", c.vcap.c_str(), 1);
    EXPECT_EQ(ReadVCAPServicesProperties("my-service"), c.props);
  }
}

}  // namespace
}  // namespace monitoring::core
