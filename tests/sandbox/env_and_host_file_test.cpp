/*
 * Covers two sandbox pieces. The first is the one-line "export NAME=value ..." format, which must
 * read back exactly what it writes. The second is the host configuration file, checked for key
 * order, escaping, file mode, keeping unknown keys and refusing broken JSON. The host-file tests
 * point CORVANCLOUD_CONFIG_HOME at a per-process temporary directory and remove both afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/host_config.hpp"
#include "server/env_line.hpp"

namespace monitoring::sandbox {
namespace {

// Values with spaces, a quote, no text or shell syntax must survive formatting and parsing
// unchanged, while a plain URL is written unquoted. An unclosed quote, or a name with no "=", is
// refused.
TEST(EnvLineTest, ParsesWhatItFormatsWhateverTheValue) {
  EnvEntries entries = {{"PLAIN", "https://127.0.0.1:4443/v2"},
                        {"SPACES", "/tmp/my dir/ca.pem"},
                        {"QUOTE", "it's"},
                        {"EMPTY", ""},
                        {"SHELL", "$(rm -rf x);`y`"}};
  std::string line = FormatEnvLine(entries);
  EXPECT_TRUE(line.starts_with("export PLAIN=https://127.0.0.1:4443/v2 "));
  auto parsed = ParseEnvLine(line + "\n");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(*parsed, entries);
  EXPECT_FALSE(ParseEnvLine("export A='open").has_value());
  EXPECT_FALSE(ParseEnvLine("export JUSTANAME").has_value());
}

class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("host-file-test-" + std::to_string(getpid()));
    // The directory is removed first, so LoadHostFile starts with no file at all.
    std::filesystem::remove_all(dir_);
    // setenv changes the variable for the whole process, which is why TearDown unsets it.
    setenv("CORVANCLOUD_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CORVANCLOUD_CONFIG_HOME");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(HostFileTest, WritesEveryKeyInRecordOrderWithTheHostEscaping) {
  auto record = host::LoadHostFile();
  ASSERT_TRUE(record.has_value());
  (*record)["ResourceGroup"]["Name"] = "R&D <lab>";
  ASSERT_TRUE(host::SaveHostFile(*record).has_value());
  std::ifstream in(dir_ / "config.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(text.starts_with("{\n  \"APIEndpoint\": \"\",\n  \"ConsoleEndpoint\": \"\""));
  EXPECT_NE(text.find("\"Name\": \"R\\u0026D \\u003clab\\u003e\""), std::string::npos);
  EXPECT_NE(text.find("\"PluginRepos\": null"), std::string::npos);
  EXPECT_NE(text.find("\"LoginAt\": \"0001-01-01T00:00:00Z\""), std::string::npos);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(std::filesystem::status(dir_ / "config.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// An unknown key such as FutureKey survives loading, and a missing known key such as IAMToken
// reads as "". Broken JSON makes loading fail and leaves the file byte for byte.
TEST_F(HostFileTest, KeepsKeysItDoesNotKnowAndRefusesABrokenFile) {
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "config.json") << R"({"Region":"eu-de","FutureKey":{"a":1}})";
  auto record = host::LoadHostFile();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ((*record)["Region"], "eu-de");
  EXPECT_EQ((*record)["FutureKey"]["a"], 1);
  EXPECT_EQ((*record)["IAMToken"], "");

  std::ofstream(dir_ / "config.json", std::ios::trunc) << "{not json";
  EXPECT_FALSE(host::LoadHostFile().has_value());
  std::ifstream in(dir_ / "config.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "{not json");
}

}  // namespace
}  // namespace monitoring::sandbox
