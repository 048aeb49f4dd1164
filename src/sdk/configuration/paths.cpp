#include "sdk/configuration/paths.hpp"

#include <cerrno>
#include <filesystem>

#include "os/environment.hpp"
#include "os/files.hpp"
#include "sdk/configuration/env.hpp"

namespace monitoring::sdk::configuration {
namespace {

std::string Getenv(const char* name) {
  const char* v = os::Getenv(name);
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
  std::string joined = a.empty() ? b : (b.empty() ? a : a + "/" + b);
  std::string clean = textOf(pathOf(joined).lexically_normal());
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

std::string UserHomeDir() {
  std::string home = Getenv("HOMEDRIVE") + Getenv("HOMEPATH");
  if (!home.empty()) return home;
  home = Getenv("USERPROFILE");
  if (!home.empty()) return home;
  home = Getenv("HOME");
  if (!home.empty()) return home;
  return os::UserDatabaseHome();
}

std::string ParentDir(const std::string& path) { return textOf(pathOf(path).parent_path()); }

std::string homeDir() {
  std::string home = EnvConfigHome.Get();
  return home.empty() ? UserHomeDir() : home;
}

std::string ConfigDir() {
  std::string dir = EnvConfigDir.Get();
  if (!dir.empty()) return dir;
  const std::string home = homeDir();
  std::string preferred = JoinPath(home, ".corvancloud");
  if (FileExists(preferred)) return preferred;
  return JoinPath(home, ".nimbrel");
}

std::string ConfigFilePath() { return JoinPath(ConfigDir(), "config.json"); }
std::string CFHome() { return ConfigDir(); }
std::string CFConfigDir() { return JoinPath(CFHome(), ".cf"); }
std::string CFConfigFilePath() { return JoinPath(CFConfigDir(), "config.json"); }

std::string MissingConfigDir() {
  std::string dir = EnvConfigDir.Get();
  if (dir.empty()) return "";
  auto status = os::Status(dir);
  if (status || status.error() != ENOENT) return "";
  return dir;
}

bool FileExists(const std::string& path) { return os::Status(path).has_value(); }

}  // namespace monitoring::sdk::configuration
