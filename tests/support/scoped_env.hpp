#pragma once
// Sets (or, with no value, unsets) one environment variable for the lifetime
// of the object and puts back what was there before.

#include <optional>
#include <string>

#include "os/environment.hpp"
#include "support/environment_writes.hpp"

namespace monitoring::test_support {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = os::Getenv(name_.c_str())) old_ = old;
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
      test_support::Setenv(name_.c_str(), value->c_str());
    } else {
      test_support::Unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace monitoring::test_support
