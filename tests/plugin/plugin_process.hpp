#pragma once
// Runs the built plugin as a child process with its own configuration
// directory, and writes the host files it reads.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace monitoring::plugin::testing {

// Exit status -1: the process did not exit normally.
using ProcessResult = test_support::ProgramResult;

// A fresh temporary directory used as the host's configuration directory
// (CORVANCLOUD_CONFIG_HOME) and HOME, removed at the end.
class ConfigHome {
 public:
  ConfigHome();
  ~ConfigHome();
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The host file the plugin reads: <home>/config.json.
  std::filesystem::path HostFile() const;
  void WriteHostFile(const std::string& text) const;
  std::string ReadHostFile() const;

 private:
  std::filesystem::path path_;
};

// Runs build/monitoring with the arguments in a minimal environment: the
// configuration home, LANG=C and the extra variables, nothing inherited.
// Killed after `limit`.
ProcessResult RunPlugin(const ConfigHome& home, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& extraEnv = {},
                        std::chrono::seconds limit = std::chrono::seconds(30));

// Runs any program the same way (for tools that wrap the plugin), through
// the tests' one process runner.
ProcessResult RunProgram(const ConfigHome& home, const std::string& binary, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extraEnv = {},
                         std::chrono::seconds limit = std::chrono::seconds(30));
std::string PluginPath();

// An unsigned JWT whose "exp" lies `secondsFromNow` ahead.
std::string MakeToken(long long secondsFromNow);

// A logged-in host file with the given access token ("Bearer " is added).
std::string LoggedInHostFile(const std::string& accessToken, const std::string& refreshToken = "refresh-1",
                             const std::string& iamEndpoint = "");

}  // namespace monitoring::plugin::testing
