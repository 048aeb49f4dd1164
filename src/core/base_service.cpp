/*
 * Builds a BaseService after checking the URL, authenticator and transport in turn. Later URL
 * changes are guarded by the same URL check.
 */
#include "core/base_service.hpp"

#include "text/go_format.hpp"

namespace monitoring::core {
namespace {

Status CheckURL(const std::string& url) {
  auto quoteOrBrace = [](char c, char brace) { return c == brace || c == '"'; };
  // Only the first and last characters are checked. "{x" and "x\"" fail, an inner brace passes,
  // and an empty URL passes too.
  if (!url.empty() && (quoteOrBrace(url.front(), '{') || quoteOrBrace(url.back(), '}'))) {
    return Fail(text::Format("The %s property is invalid. Please remove any surrounding {, }, or \" characters.",
                             "URL"),
                ErrorKind::Validation);
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<BaseService>> NewBaseService(ServiceOptions options) {
  if (auto valid = CheckURL(options.URL); !valid) return Fail(valid.error());
  if (!options.Authenticator) {
    return Fail("Authentication information was not properly configured.", ErrorKind::Authentication);
  }
  // The authenticator's own check runs here, so an empty bearer token fails construction before
  // any request is sent.
  if (auto valid = options.Authenticator->Validate(); !valid) return Fail(valid.error());
  if (!options.Transport) return Fail("the service was given no transport");
  auto service = std::make_shared<BaseService>();
  service->UserAgent = DefaultUserAgent(options.Line);
  service->Client = options.Transport;
  service->Options = std::make_shared<ServiceOptions>(std::move(options));
  return service;
}

Status BaseService::SetServiceURL(const std::string& url) {
  if (auto valid = CheckURL(url); !valid) return valid;
  // A rejected URL returns early and leaves the previous one in place.
  Options->URL = url;
  return {};
}

}  // namespace monitoring::core
