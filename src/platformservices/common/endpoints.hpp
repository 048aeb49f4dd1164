#pragma once
// Default base URLs of the platform services. Each is a setting with a
// built-in default that an environment variable replaces when it is set and
// not empty (a local stand-in of the platform, a private endpoint).

#include <string>

namespace monitoring::platformservices::common {

// MONITORING_GLOBAL_SEARCH_URL, default https://api.global-search.cloud.corvan.com
std::string GlobalSearchURL();
// MONITORING_RESOURCE_CONTROLLER_URL, default https://resource-controller.cloud.corvan.com
std::string ResourceControllerURL();
// MONITORING_RESOURCE_MANAGER_URL, default: the resource controller's scheme
// and host followed by "/v2".
std::string ResourceManagerURL();

}  // namespace monitoring::platformservices::common
