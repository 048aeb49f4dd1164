#pragma once
// What every platform client shares: its BaseService, the configuration
// operations that delegate to it, and construction from the client options
// (default base URL, replaced by the options' URL when that is not empty).

#include <chrono>
#include <memory>
#include <string>

#include "core/core.hpp"

namespace monitoring::platformservices::common {

template <class Client>
class ServiceClient {
 public:
  std::shared_ptr<core::BaseService> Service;

  Status SetServiceURL(const std::string& url) { return Service->SetServiceURL(url); }
  const std::string& GetServiceURL() const { return Service->GetServiceURL(); }
  void SetDefaultHeaders(http::HeaderMap headers) { Service->SetDefaultHeaders(std::move(headers)); }
  void SetEnableGzipCompression(bool enable) { Service->SetEnableGzipCompression(enable); }
  bool GetEnableGzipCompression() const { return Service->GetEnableGzipCompression(); }
  void EnableRetries(int maxRetries, std::chrono::milliseconds maxInterval) {
    Service->EnableRetries(maxRetries, maxInterval);
  }
  void DisableRetries() { Service->DisableRetries(); }
  std::shared_ptr<Client> Clone() const {
    auto copy = std::make_shared<Client>(static_cast<const Client&>(*this));
    copy->Service = Service->Clone();
    return copy;
  }
};

// Options: any record with URL and Authenticator.
template <class Client, class Options>
Result<std::shared_ptr<Client>> NewServiceClient(const Options& options, std::string defaultURL,
                                                 core::CoreLine line) {
  core::ServiceOptions serviceOptions;
  serviceOptions.URL = std::move(defaultURL);
  serviceOptions.Authenticator = options.Authenticator;
  serviceOptions.Transport = options.Transport;
  serviceOptions.Line = line;
  auto service = core::NewBaseService(std::move(serviceOptions));
  if (!service) return Fail(service.error());
  if (!options.URL.empty()) {
    if (auto set = (*service)->SetServiceURL(options.URL); !set) return Fail(set.error());
  }
  auto client = std::make_shared<Client>();
  client->Service = std::move(*service);
  return client;
}

}  // namespace monitoring::platformservices::common
