#pragma once
// Service settings from outside the program: a credentials file, the
// environment, or VCAP_SERVICES, tried in that order; the first source with
// any property for the service is used alone.

#include <map>
#include <string>
#include <vector>

namespace monitoring::core {

using ServiceProperties = std::map<std::string, std::string>;

// Lines "PREFIX_NAME=value" where PREFIX is the service name in upper case
// with "-" replaced by "_"; comments (#) and lines without "=" are skipped.
ServiceProperties parsePropertyStrings(const std::string& serviceName, const std::vector<std::string>& lines);

ServiceProperties ReadCredentialsFileProperties(const std::string& serviceName);
ServiceProperties ReadEnvironmentProperties(const std::string& serviceName);
ServiceProperties ReadVCAPServicesProperties(const std::string& serviceName);
// The first non-empty of the three above.
ServiceProperties GetServiceProperties(const std::string& serviceName);

}  // namespace monitoring::core
