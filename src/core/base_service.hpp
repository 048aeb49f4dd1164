#pragma once
// BaseService: one platform service's configuration (base URL,
// authenticator, HTTP client, default headers, user agent) and the sending of
// built requests with the response handling every client shares.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "core/authenticator.hpp"
#include "core/detailed_response.hpp"
#include "core/request_builder.hpp"
#include "core/user_agent.hpp"
#include "http/http.hpp"

namespace monitoring::core {

class SDKLogger;

struct ServiceOptions {
  std::string URL;
  std::shared_ptr<core::Authenticator> Authenticator;
  // What the service's requests go over (the caller's, with its limits,
  // trust, retries and trace); required.
  std::shared_ptr<http::Transport> Transport;
  bool EnableGzipCompression = false;
  CoreLine Line = CoreLine::OneLogNoDumps;  // decides the default user agent and the logger
  // The logger of a SplitLogWithDumps service's request and response dumps
  // (at debug level); null takes the line's process-wide one.
  std::shared_ptr<SDKLogger> Logger = nullptr;
};

// What a successful 2xx body is decoded into.
enum class ResultKind {
  None,       // the body is left alone
  JSON,       // any JSON value (nlohmann::json in Result)
  RawObject,  // a JSON object whose values stay undecoded (the generated operations' slot)
  Text,       // the body as text (std::string in Result)
};

// Takes a success answer's JSON body as it is, before any generic parse, and
// says whether it did. A reader that declines leaves the body to the record
// decoder untouched, so a reader may be strict: it takes only what it reads
// exactly as the decoder would. The body's capacity may grow.
using BodyReader = std::function<bool(std::string& body)>;

// The Result of a response whose body a BodyReader took.
struct BodyTaken {};

class BaseService {
 public:
  std::shared_ptr<ServiceOptions> Options;
  std::optional<http::HeaderMap> DefaultHeaders;
  std::shared_ptr<http::Transport> Client;
  std::string UserAgent;

  // A copy sharing headers, client and user agent, with its own options.
  // (Clone, DisableSSLVerification, IsSSLDisabled, SetUserAgent and
  // DisableRetries are defined in the SDK surface, sdk_surface/core/
  // service_members.cpp, which the plugin does not link: no client of the
  // plugin is set up through them.)
  std::shared_ptr<BaseService> Clone() const;
  Status SetServiceURL(const std::string& url);
  Status SetURL(const std::string& url) { return SetServiceURL(url); }
  const std::string& GetServiceURL() const { return Options->URL; }
  void SetDefaultHeaders(http::HeaderMap headers) { DefaultHeaders = std::move(headers); }
  void SetHTTPClient(std::shared_ptr<http::Transport> client) { Client = std::move(client); }
  void DisableSSLVerification();
  bool IsSSLDisabled() const;
  void SetEnableGzipCompression(bool enable) { Options->EnableGzipCompression = enable; }
  bool GetEnableGzipCompression() const { return Options->EnableGzipCompression; }
  void SetUserAgent(const std::string& userAgent);
  // maxRetries > 0 replaces the attempt limit (4); maxRetryInterval > 0 the
  // longest wait (30 s). Defined with the general retry policy in the SDK
  // surface (sdk_surface/core/retry_policy.*), which the plugin does not link.
  void EnableRetries(int maxRetries, std::chrono::milliseconds maxRetryInterval);
  void DisableRetries();
  // Reads settings recorded for serviceName in a credentials file, the
  // environment or VCAP_SERVICES and applies them. Defined in the SDK
  // surface module (sdk_surface/core/external_config.*), which the plugin
  // does not link: no client of the plugin is configured this way.
  Status ConfigureService(const std::string& serviceName);

  // Authenticates and sends the request and handles the answer. On failure
  // the Error's payload is the response (std::shared_ptr<DetailedResponse>)
  // when one arrived; its kind is HttpStatus for an error status.
  // With a reader, a 2xx JSON body meant for a raw object goes to it first.
  Result<std::shared_ptr<DetailedResponse>> Request(BuiltRequest request, ResultKind result,
                                                    const BodyReader* reader = nullptr);
};

Result<std::shared_ptr<BaseService>> NewBaseService(ServiceOptions options);

// Text of an error body: the first "errors" entry's message, else "error",
// "message" or "errorMessage" when a text, else the status's reason phrase.
std::string ErrorTextOf(const nlohmann::json& body, int statusCode);

}  // namespace monitoring::core
