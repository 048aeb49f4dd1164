#pragma once
// Sets (or, with no value, unsets) one environment variable for the lifetime
// of the object and puts back what was there before.

#include <cstdlib>
#include <optional>
#include <string>

namespace monitoring::test_support {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    apply(value);
  }
  // A null value unsets the variable.
  ScopedEnv(const char* name, const char* value)
      : ScopedEnv(std::string(name), value ? std::optional<std::string>(value) : std::nullopt) {}
  ~ScopedEnv() { apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace monitoring::test_support
