#include "platformservices/common/endpoints.hpp"

namespace monitoring::platformservices::common {
namespace {

constexpr const char* kDefaultControllerURL = "https://resource-controller.cloud.corvan.com";

}  // namespace

std::string GlobalSearchURL() { return "https://api.global-search.cloud.corvan.com"; }

std::string ResourceControllerURL() { return kDefaultControllerURL; }

// The manager lives on the controller's default host, under /v2; an
// overridden controller URL does not move it, only its own setting does.
std::string ResourceManagerURL() { return std::string(kDefaultControllerURL) + "/v2"; }

}  // namespace monitoring::platformservices::common
