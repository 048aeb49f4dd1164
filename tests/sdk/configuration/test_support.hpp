/*
 * Provides test helpers over the real filesystem and process environment. TempDir owns a uniquely
 * named directory for its lifetime. ScopedEnv records each variable's value before its first
 * change and restores it on destruction. The free functions read, write and inspect whole files.
 */
#pragma once
// Helpers for the configuration tests: a temporary directory removed at the
// end, environment variables restored at the end, whole-file read and write.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <random>
#include <string>

#include "os/environment.hpp"
#include "support/environment_writes.hpp"

namespace monitoring::sdk::configuration::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Retries with a new random suffix whenever create_directory returns false because the name is
    // taken.
    for (;;) {
      const auto dir = std::filesystem::temp_directory_path() / ("config-test-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(dir)) {
        path_ = dir.generic_string();
        break;
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // Joins with a plain slash, so a trailing slash in rel is kept.
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets or unsets variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old) test_support::Setenv(name.c_str(), old->c_str());
      else test_support::Unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first Set of a name records the old value, so the destructor restores the value
    // from before the test.
    if (!saved_.contains(name)) {
      const char* old = os::Getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) test_support::Setenv(name.c_str(), value->c_str());
    else test_support::Unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // Creates any missing parent directories, then writes the bytes unchanged, truncating an
  // existing file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Only the permission bits are kept: for example, 0100600 for a regular file becomes 0600.
  return st.st_mode & 0777;
}

}  // namespace monitoring::sdk::configuration::testing
