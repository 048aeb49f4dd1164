#pragma once
// An environment that holds exactly the variables of a table, for the code
// that is handed its environment: nothing the test process itself carries
// reaches it.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/environment.hpp"

namespace monitoring::test_support {

inline Environment MapEnvironment(std::map<std::string, std::string, std::less<>> variables) {
  auto table = std::make_shared<const std::map<std::string, std::string, std::less<>>>(std::move(variables));
  return [table](const char* name) -> const char* {
    const auto found = table->find(std::string_view(name));
    return found == table->end() ? nullptr : found->second.c_str();
  };
}

}  // namespace monitoring::test_support
