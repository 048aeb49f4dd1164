#pragma once
// Built-in base URLs of the platform services. Where a run sends its
// requests is the plugin's setting, read once at start-up (a local stand-in
// of the platform, a private endpoint); a client made without a URL in its
// options uses these.

#include <string>

namespace monitoring::platformservices::common {

// https://api.global-search.cloud.corvan.com
std::string GlobalSearchURL();
// https://resource-controller.cloud.corvan.com
std::string ResourceControllerURL();
// The resource controller's built-in scheme and host followed by "/v2".
std::string ResourceManagerURL();

}  // namespace monitoring::platformservices::common
