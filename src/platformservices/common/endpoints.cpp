#include "platformservices/common/endpoints.hpp"

#include <cstdlib>

namespace monitoring::platformservices::common {
namespace {

std::string setting(const char* variable, std::string fallback) {
  const char* value = std::getenv(variable);
  return value && *value ? std::string(value) : fallback;
}

constexpr const char* kDefaultControllerURL = "https://resource-controller.cloud.corvan.com";

}  // namespace

std::string GlobalSearchURL() {
  return setting("MONITORING_GLOBAL_SEARCH_URL", "https://api.global-search.cloud.corvan.com");
}

std::string ResourceControllerURL() { return setting("MONITORING_RESOURCE_CONTROLLER_URL", kDefaultControllerURL); }

std::string ResourceManagerURL() {
  // The manager lives on the controller's default host, under /v2; an
  // overridden controller URL does not move it, only its own setting does.
  return setting("MONITORING_RESOURCE_MANAGER_URL", std::string(kDefaultControllerURL) + "/v2");
}

}  // namespace monitoring::platformservices::common
