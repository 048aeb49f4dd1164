#pragma once
// The one road from the commands to the platform. The settings every call
// depends on are read once at start-up and handed down in PlatformSettings;
// Platform builds each service's client from them, all the same way: a
// core::BaseService that signs the request with the logged-in user's access
// token (asked of the session's token source at the moment of the call) and
// sends it down the platform's transport stack:
//
//   reading calls:  read retries ─► trace ─► transport (libcurl)
//   updates:                         trace ─► transport
//
// The trace, when the run has one, sees every attempt; the retries' notes
// go to it between them.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "core/base_service.hpp"
#include "core/retry.hpp"
#include "core/tracing_transport.hpp"
#include "http/access_token_source.hpp"
#include "http/http.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "platformservices/resourcecontrollerv2/resource_controller_v2.hpp"
#include "platformservices/resourcemanagerv2/resource_manager_v2.hpp"

namespace monitoring::api {

// How a command shows that it waits (MONITORING_PROGRESS): the animated live
// line, plain lines for screen readers, or nothing.
enum class ProgressStyle { Animated, Plain, Off };
// "plain" or "off" in any letter case; anything else (unset, empty,
// "animated") keeps the animated line.
ProgressStyle ProgressStyleSetting(const char* value);

struct PlatformSettings {
  std::string GlobalSearchURL;        // MONITORING_GLOBAL_SEARCH_URL
  std::string ResourceControllerURL;  // MONITORING_RESOURCE_CONTROLLER_URL
  std::string ResourceManagerURL;     // MONITORING_RESOURCE_MANAGER_URL
  std::string AlertsDomain;           // MONITORING_ALERTS_DOMAIN
  std::size_t MaxResponseBytes = 0;   // MONITORING_MAX_RESPONSE_BYTES
  // CORVANCLOUD_HTTP_TIMEOUT, else the host's HTTPTimeout, else 60 seconds.
  std::chrono::seconds RequestTimeLimit{60};
  std::string Trace;  // CORVANCLOUD_TRACE, else the host's Trace
  std::string CAFile;  // SSL_CERT_FILE: extra trusted CA certificates
  std::string CADir;   // SSL_CERT_DIR
  ProgressStyle Progress = ProgressStyle::Animated;  // MONITORING_PROGRESS
};

// The settings as they are when nothing sets them: the built-in endpoints
// and limits. The run's settings reader starts from these.
PlatformSettings DefaultPlatformSettings();

// What the reading calls' retries tell (core::RetryEvent).
using RetryEvent = core::RetryEvent;

class Platform {
 public:
  // `transport` replaces the platform transport (made from the settings)
  // when given; `trace`, when given, is where every exchange is written.
  // `tokens` must outlive the platform.
  Platform(PlatformSettings settings, http::AccessTokenSource& tokens,
           std::shared_ptr<http::Transport> transport = nullptr, std::shared_ptr<core::HTTPTrace> trace = nullptr);

  const PlatformSettings& Settings() const { return settings_; }
  // The transport every request of the run goes out on, the session's token
  // renewal included: traced when the run has a trace, never retried.
  const std::shared_ptr<http::Transport>& Transport() const { return transport_; }

  // Searches only read: a busy or briefly unreachable service is asked again.
  Result<std::shared_ptr<platformservices::globalsearchv2::GlobalSearchV2>> GlobalSearch();
  // Likewise for the resource group listing.
  Result<std::shared_ptr<platformservices::resourcemanagerv2::ResourceManagerV2>> ResourceManager();
  // Who hears of the retries of every reading call from now on (none:
  // nobody). The commands show them on the live line and in a failure.
  void WatchRetries(core::RetryWatch watch) { *retryWatch_ = std::move(watch); }

  // Updates are sent once.
  Result<std::shared_ptr<platformservices::resourcecontrollerv2::ResourceControllerV2>> ResourceController();
  // Reading an instance back only reads: it is asked again like a search.
  Result<std::shared_ptr<platformservices::resourcecontrollerv2::ResourceControllerV2>> ResourceControllerReads();
  // The alert API of `region`: https://<region>.<alerts domain>. Reads are
  // asked again. The region must already be a valid host label.
  Result<std::shared_ptr<core::BaseService>> AlertsService(const std::string& region);

 private:
  Result<std::shared_ptr<core::Authenticator>> userAuthenticator();

  PlatformSettings settings_;
  http::AccessTokenSource& tokens_;
  std::shared_ptr<http::Transport> transport_;
  std::shared_ptr<http::Transport> readTransport_;
  std::shared_ptr<core::RetryWatch> retryWatch_ = std::make_shared<core::RetryWatch>();
};

}  // namespace monitoring::api
