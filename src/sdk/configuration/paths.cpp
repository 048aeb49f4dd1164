#include "sdk/configuration/paths.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "sdk/configuration/env.hpp"

namespace monitoring::sdk::configuration {
namespace {

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

std::string PasswordHome() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  return found->pw_dir == nullptr ? "" : found->pw_dir;
}

}  // namespace

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty() && b.empty()) return "";
  std::string joined = a.empty() ? b : (b.empty() ? a : a + "/" + b);
  std::string clean = std::filesystem::path(joined).lexically_normal().string();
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
  return PasswordHome();
}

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
std::string PluginRepoDir() { return JoinPath(ConfigDir(), "plugins"); }
std::string PluginDir(const std::string& pluginName) { return JoinPath(PluginRepoDir(), pluginName); }
std::string CFHome() { return ConfigDir(); }
std::string CFConfigDir() { return JoinPath(CFHome(), ".cf"); }
std::string CFConfigFilePath() { return JoinPath(CFConfigDir(), "config.json"); }

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace monitoring::sdk::configuration
