/*
 * Chooses the plugin program the end-to-end tests start and the host name used in the sandbox's
 * URLs. When both environment variables are set, it writes a small shell script to the temporary
 * directory; the script execs the runner with the plugin and passes its arguments on. Otherwise it
 * uses the built-in program path. Each answer is computed once, on first call, and kept in a
 * function-local static.
 */
#include "e2e/plugin_runner.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_paths.hpp"

namespace monitoring::e2e {
namespace {

// An unset variable and an empty one both give "".
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Single quotes for the shell, each quote inside written as '\''.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string makeRunnerScript(const std::string& runner, const std::string& program) {
  // The name hashes runner plus program, so the same pair always reuses, and rewrites, one script
  // path.
  const auto path = std::filesystem::temp_directory_path() /
                    ("monitoring-e2e-plugin-" + std::to_string(std::hash<std::string>{}(runner + program)));
  std::ofstream(path) << "#!/bin/sh\nexec " << quoted(runner) << ' ' << quoted(program) << " \"$@\"\n";
  // Setting owner_all makes the script executable, for its owner only.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

}  // namespace

bool PluginIsWindows() {
  // Both variables must be non-empty; setting only one leaves the Linux program in use.
  static const bool windows = !variable("MONITORING_E2E_RUNNER").empty() && !variable("MONITORING_E2E_PLUGIN").empty();
  return windows;
}

const std::string& PluginProgram() {
  static const std::string program = PluginIsWindows()
                                         ? makeRunnerScript(variable("MONITORING_E2E_RUNNER"),
                                                            variable("MONITORING_E2E_PLUGIN"))
                                         : std::string(E2E_PLUGIN_PROGRAM);
  return program;
}

const std::string& SandboxHost() {
  static const std::string host = PluginIsWindows() ? "localhost" : "127.0.0.1";
  return host;
}

}  // namespace monitoring::e2e
