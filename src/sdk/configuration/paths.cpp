/*
 * Computes the host's home, configuration directory and file paths from an Environment lookup,
 * rebuilding each on every call. The helpers convert between UTF-8 strings and std::filesystem
 * paths, so JoinPath and ParentDir work lexically with "/" separators. ConfigDir builds on
 * homeDir, which builds on UserHomeDir, and the CF paths build on ConfigDir.
 */
#include "sdk/configuration/paths.hpp"

#include <cerrno>
#include <filesystem>

#include "os/files.hpp"
#include "sdk/configuration/env.hpp"

namespace monitoring::sdk::configuration {
namespace {

std::string variable(const Environment& environment, const char* name) {
  const char* v = environment(name);
  // An unset variable reads as "", so callers' empty checks treat unset and empty alike.
  return v == nullptr ? "" : v;
}

// Paths are UTF-8 on every system; the generic form keeps "/" between the
// parts (Windows takes it as well as "\\").
std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string textOf(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty() && b.empty()) return "";
  // Example: a="x/", b="./y" joins to "x//./y", which normalizes to "x/y".
  std::string joined = a.empty() ? b : (b.empty() ? a : a + "/" + b);
  // lexically_normal keeps a trailing separator ("a/b/" stays "a/b/"), so the loop that follows
  // strips it, sparing a lone "/".
  std::string clean = textOf(pathOf(joined).lexically_normal());
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

std::string UserHomeDir(const Environment& environment) {
  // The halves are joined before the test, so either HOMEDRIVE or HOMEPATH alone still counts as a
  // home.
  std::string home = variable(environment, "HOMEDRIVE") + variable(environment, "HOMEPATH");
  if (!home.empty()) return home;
  home = variable(environment, "USERPROFILE");
  if (!home.empty()) return home;
  home = variable(environment, "HOME");
  if (!home.empty()) return home;
  return os::UserDatabaseHome();
}

std::string ParentDir(const std::string& path) { return textOf(pathOf(path).parent_path()); }

std::string homeDir(const Environment& environment) {
  std::string home = EnvConfigHome.Get(environment);
  return home.empty() ? UserHomeDir(environment) : home;
}

std::string ConfigDir(const Environment& environment) {
  std::string dir = EnvConfigDir.Get(environment);
  if (!dir.empty()) return dir;
  const std::string home = homeDir(environment);
  std::string preferred = JoinPath(home, ".corvancloud");
  // The preferred directory is used only if something exists there; otherwise the other name is
  // returned even if it does not exist yet.
  if (FileExists(preferred)) return preferred;
  return JoinPath(home, ".nimbrel");
}

std::string ConfigFilePath(const Environment& environment) { return JoinPath(ConfigDir(environment), "config.json"); }
std::string CFHome(const Environment& environment) { return ConfigDir(environment); }
std::string CFConfigDir(const Environment& environment) { return JoinPath(CFHome(environment), ".cf"); }
std::string CFConfigFilePath(const Environment& environment) {
  return JoinPath(CFConfigDir(environment), "config.json");
}

std::string MissingConfigDir(const Environment& environment) {
  std::string dir = EnvConfigDir.Get(environment);
  if (dir.empty()) return "";
  auto status = os::Status(dir);
  // Only a status read that fails with ENOENT counts as missing; an existing path or any other
  // error (a permission failure, say) gives "".
  if (status || status.error() != ENOENT) return "";
  return dir;
}

bool FileExists(const std::string& path) { return os::Status(path).has_value(); }

}  // namespace monitoring::sdk::configuration
