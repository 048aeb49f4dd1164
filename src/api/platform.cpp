/*
 * Builds the platform's service clients from the settings. Each client gets its URL, a bearer
 * authenticator made from the token source's current access token, and one of two transports built
 * once in the constructor. The lower transport is either the one passed in or a libcurl transport
 * made from the timeout, size limit and CA settings, wrapped for tracing when a trace is given.
 * The read-retry layer sits above it. Updates use the lower transport and reads use the retrying
 * one. Retry events go through a shared slot, so a watch set later with WatchRetries still hears
 * them.
 */
#include "api/platform.hpp"

#include "core/retry.hpp"
#include "text/ascii.hpp"
#include "http/curl_transport.hpp"
#include "platformservices/common/endpoints.hpp"

namespace monitoring::api {

namespace gs = platformservices::globalsearchv2;
namespace rm = platformservices::resourcemanagerv2;
namespace rc = platformservices::resourcecontrollerv2;

namespace {

// Every client of the platform: its base URL from the settings, the user's
// token, the platform transport.
template <class Client, class Options>
Result<std::shared_ptr<Client>> makeClient(Result<std::shared_ptr<Client>> (*make)(const Options&), std::string url,
                                           Result<std::shared_ptr<core::Authenticator>> authenticator,
                                           const std::shared_ptr<http::Transport>& transport) {
  // A failed authenticator stops here with its error passed through unchanged, before any options
  // are built.
  if (!authenticator) return Fail(authenticator.error());
  Options options;
  options.URL = std::move(url);
  options.Authenticator = std::move(*authenticator);
  options.Transport = transport;
  // Whatever the client factory returns, success or error, is returned as it is.
  return make(options);
}

}  // namespace

ProgressStyle ProgressStyleSetting(const char* value) {
  // An unset variable keeps the animated style; the comparison ignores ASCII case, so "PLAIN" and
  // "Off" match too.
  if (value == nullptr) return ProgressStyle::Animated;
  const std::string lower = text::ToLowerAscii(value);
  if (lower == "plain") return ProgressStyle::Plain;
  if (lower == "off") return ProgressStyle::Off;
  return ProgressStyle::Animated;
}

PlatformSettings DefaultPlatformSettings() {
  namespace common = platformservices::common;
  PlatformSettings settings;
  settings.GlobalSearchURL = common::GlobalSearchURL();
  settings.ResourceControllerURL = common::ResourceControllerURL();
  settings.ResourceManagerURL = common::ResourceManagerURL();
  settings.AlertsDomain = "monitoring.cloud.corvan.com";
  // Passing null gives the size limit that applies when no variable sets one.
  settings.MaxResponseBytes = http::MaxResponseBytesSetting(nullptr);
  return settings;
}

Platform::Platform(PlatformSettings settings, http::AccessTokenSource& tokens,
                   std::shared_ptr<http::Transport> transport, std::shared_ptr<core::HTTPTrace> trace)
    : settings_(std::move(settings)), tokens_(tokens), transport_(std::move(transport)) {
  // The timeout, response size cap and CA settings shape only this default transport; a transport
  // passed in keeps its own limits.
  if (!transport_) {
    http::TransportOptions options;
    options.overallTimeout = settings_.RequestTimeLimit;
    options.maxResponseBytes = settings_.MaxResponseBytes;
    options.caFile = settings_.CAFile;
    options.caDir = settings_.CADir;
    transport_ = std::make_shared<http::CurlTransport>(options);
  }
  std::function<void(const std::string&)> notes;
  if (trace) {
    // The tracing wrapper goes on after the transport is chosen, so it covers either one; the
    // retry layer is built on top of it, so the trace sees each attempt.
    transport_ = std::make_shared<core::TracingTransport>(std::move(transport_), trace);
    notes = [trace](const std::string& note) { trace->Note(note); };
  }
  readTransport_ = core::ReadRetryTransport(
      transport_, settings_.RequestTimeLimit,
      [watch = retryWatch_](const core::RetryEvent& event) {
        if (*watch) (*watch)(event);
      },
      std::move(notes));
}

Result<std::shared_ptr<core::Authenticator>> Platform::userAuthenticator() {
  // The token at the moment of the call: a renewal earlier in the run counts.
  auto authenticator = core::NewBearerTokenAuthenticator(tokens_.AccessToken());
  // The authenticator's failure is returned as this call's error.
  if (!authenticator) return Fail(authenticator.error());
  return std::shared_ptr<core::Authenticator>(std::move(*authenticator));
}

Result<std::shared_ptr<gs::GlobalSearchV2>> Platform::GlobalSearch() {
  return makeClient(&gs::NewGlobalSearchV2, settings_.GlobalSearchURL, userAuthenticator(), readTransport_);
}

Result<std::shared_ptr<rm::ResourceManagerV2>> Platform::ResourceManager() {
  return makeClient(&rm::NewResourceManagerV2, settings_.ResourceManagerURL, userAuthenticator(), readTransport_);
}

Result<std::shared_ptr<rc::ResourceControllerV2>> Platform::ResourceController() {
  // Updates bypass the retry layer and go out on the traced transport once.
  return makeClient(&rc::NewResourceControllerV2, settings_.ResourceControllerURL, userAuthenticator(), transport_);
}

Result<std::shared_ptr<rc::ResourceControllerV2>> Platform::ResourceControllerReads() {
  return makeClient(&rc::NewResourceControllerV2, settings_.ResourceControllerURL, userAuthenticator(), readTransport_);
}

Result<std::shared_ptr<core::BaseService>> Platform::AlertsService(const std::string& region) {
  auto authenticator = userAuthenticator();
  if (!authenticator) return Fail(authenticator.error());
  core::ServiceOptions options;
  options.URL = "https://" + region + "." + settings_.AlertsDomain;
  options.Authenticator = std::move(*authenticator);
  options.Transport = readTransport_;
  return core::NewBaseService(std::move(options));
}

}  // namespace monitoring::api
