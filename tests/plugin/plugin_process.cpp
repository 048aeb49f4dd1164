/*
 * Starts the built plugin as a child process against a throwaway configuration directory and a
 * small, fixed environment, and writes session files for it. ConfigHome creates a temporary
 * directory on construction and removes it on destruction. Its config.json is the host file the
 * plugin reads, because RunProgram points the plugin's configuration home and HOME at that
 * directory. MakeToken and LoggedInHostFile produce the token and the file contents that the tests
 * store there before calling RunPlugin.
 */
#include "plugin/plugin_process.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include "test_paths.hpp"

namespace monitoring::plugin::testing {
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Encodes without padding. Nine bytes give exactly 12 characters. A single byte gives one
// character from its top six bits and a second from its last two bits shifted left by four.
std::string base64Url(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    value = (value << 8) | c;
    bits += 8;
    while (bits >= 6) {
      out += alphabet[(value >> (bits - 6)) & 0x3F];
      bits -= 6;
    }
  }
  if (bits > 0) out += alphabet[(value << (6 - bits)) & 0x3F];
  return out;
}

}  // namespace

ConfigHome::ConfigHome() {
  std::string pattern = (fs::temp_directory_path() / "monitoring-e2e-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the writable buffer of pattern holds the
  // final name.
  path_ = ::mkdtemp(pattern.data());
}

ConfigHome::~ConfigHome() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ignored);
}

fs::path ConfigHome::HostFile() const { return path_ / "config.json"; }

void ConfigHome::WriteHostFile(const std::string& text) const {
  fs::create_directories(HostFile().parent_path());
  std::ofstream(HostFile(), std::ios::binary) << text;
}

std::string ConfigHome::ReadHostFile() const { return readFile(HostFile()); }

std::string PluginPath() { return MONITORING_BINARY_DIR "/monitoring"; }

ProcessResult RunPlugin(const ConfigHome& home, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& extraEnv, std::chrono::seconds limit) {
  return RunProgram(home, PluginPath(), args, extraEnv, limit);
}

ProcessResult RunProgram(const ConfigHome& home, const std::string& binary, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extraEnv, std::chrono::seconds limit) {
  // The child starts from an empty environment, so only these variables and the extras reach it.
  // The extras are applied afterwards, so they can override these three. LANG is set to C for the
  // plugin's default language.
  std::map<std::string, std::string> env = {{"CORVANCLOUD_CONFIG_HOME", home.Path().string()},
                                            {"HOME", home.Path().string()},
                                            {"LANG", "C"}};
  for (const auto& [name, value] : extraEnv) env[name] = value;
  return test_support::RunProgram(binary, args, env, "", limit, test_support::EnvironmentBase::Empty);
}

// The signature part is fixed text, so only the claims matter. exp is now plus the offset: -3600
// gives a token that expired an hour ago.
std::string MakeToken(long long secondsFromNow) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const nlohmann::json claims = {{"iam_id", "IBMid-test"},
                                 {"email", "user@example.com"},
                                 {"account", {{"bss", "account-1"}}},
                                 {"iat", now},
                                 {"exp", now + secondsFromNow}};
  return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + "." + base64Url("signature");
}

std::string LoggedInHostFile(const std::string& accessToken, const std::string& refreshToken,
                             const std::string& iamEndpoint) {
  const nlohmann::json file = {{"IAMEndpoint", iamEndpoint},
                               {"IAMToken", "Bearer " + accessToken},
                               {"IAMRefreshToken", refreshToken},
                               {"Region", "us-south"},
                               {"RegionID", "us-south"},
                               {"Locale", ""},
                               {"ColorEnabled", ""}};
  // Indented with two blanks. Locale and ColorEnabled are stored as empty strings.
  return file.dump(2);
}

}  // namespace monitoring::plugin::testing
