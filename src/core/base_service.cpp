#include "core/base_service.hpp"

#include "core/retry.hpp"
#include "http/curl_transport.hpp"
#include "text/go_format.hpp"

namespace monitoring::core {
namespace {

Status CheckURL(const std::string& url) {
  auto quoteOrBrace = [](char c, char brace) { return c == brace || c == '"'; };
  if (!url.empty() && (quoteOrBrace(url.front(), '{') || quoteOrBrace(url.back(), '}'))) {
    return Fail(text::Format("The %s property is invalid. Please remove any surrounding {, }, or \" characters.",
                             "URL"),
                ErrorKind::Validation);
  }
  return {};
}

std::shared_ptr<http::Transport> PlainClient(bool insecure = false) {
  http::TransportOptions options;
  options.insecureSkipVerify = insecure;
  return std::make_shared<http::CurlTransport>(options);
}

}  // namespace

Result<std::shared_ptr<BaseService>> NewBaseService(ServiceOptions options) {
  if (auto valid = CheckURL(options.URL); !valid) return Fail(valid.error());
  if (!options.Authenticator) {
    return Fail("Authentication information was not properly configured.", ErrorKind::Authentication);
  }
  if (auto valid = options.Authenticator->Validate(); !valid) return Fail(valid.error());
  auto service = std::make_shared<BaseService>();
  service->UserAgent = DefaultUserAgent(options.Line);
  service->Options = std::make_shared<ServiceOptions>(std::move(options));
  service->Client = PlainClient();
  return service;
}

std::shared_ptr<BaseService> BaseService::Clone() const {
  auto copy = std::make_shared<BaseService>(*this);
  copy->Options = std::make_shared<ServiceOptions>(*Options);
  return copy;
}

Status BaseService::SetServiceURL(const std::string& url) {
  if (auto valid = CheckURL(url); !valid) return valid;
  Options->URL = url;
  return {};
}

void BaseService::DisableSSLVerification() { Client = PlainClient(true); }

bool BaseService::IsSSLDisabled() const {
  const auto* plain = dynamic_cast<const http::CurlTransport*>(Client.get());
  return plain && plain->Options().insecureSkipVerify;
}

void BaseService::SetUserAgent(const std::string& userAgent) {
  UserAgent = userAgent.empty() ? DefaultUserAgent(Options->Line) : userAgent;
}

void BaseService::DisableRetries() { Client = PlainClient(); }

}  // namespace monitoring::core
