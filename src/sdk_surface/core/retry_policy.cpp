/*
 * Supplies the core's retry decision and wait time and wires them into a retrying client. The
 * decision checks the context first, then any transport failure, then the status code. The wait
 * prefers a Retry-After header and otherwise doubles the minimum per attempt, up to the maximum.
 * NewRetryableClient installs both policies with a CurlTransport, a debug logger and
 * SleepUnlessEnded. EnableRetries wraps that client in a RetryingTransport that replaces the
 * service's Client.
 */
#include "sdk_surface/core/retry_policy.hpp"

#include <algorithm>

#include "core/base_service.hpp"
#include "core/logger.hpp"
#include "http/curl_transport.hpp"
#include "text/go_format.hpp"

namespace monitoring::core {
namespace {

using std::chrono::milliseconds;

// These causes and certificate errors end retrying; any other transport failure is retried.
bool IsPermanentTransportFailure(const Error& failure) {
  switch (http::CauseOf(failure)) {
    case http::FailureCause::TooManyRedirects:
    case http::FailureCause::UnsupportedScheme:
    case http::FailureCause::UntrustedAuthority:
    case http::FailureCause::Redirected:
    case http::FailureCause::ResponseTooLarge:
    case http::FailureCause::HeaderRefused:
    case http::FailureCause::PlainHTTPRefused:
      return true;
    default:
      return failure.kind == ErrorKind::Certificate;
  }
}

}  // namespace

RetryDecision CorvanCloudSDKRetryPolicy(const http::Context& context, const http::Response* response,
                                        const Error* failure) {
  // Checked before the failure and the status, so an ended context stops retrying even after a
  // 503.
  if (context.Cancelled()) return {false, Error("context canceled", ErrorKind::Canceled)};
  if (context.Expired()) return {false, Error("context deadline exceeded", ErrorKind::Timeout)};
  if (failure) {
    if (IsPermanentTransportFailure(*failure)) return {false, *failure};
    return {true, std::nullopt};
  }
  // An attempt that left neither a response nor a failure is retried.
  if (!response) return {true, std::nullopt};
  int code = response->statusCode;
  if (code == 429) return {true, std::nullopt};
  // Example: 503 with reason "Busy" is retried and carries "Unexpected HTTP status code 503 (503
  // Busy)". A 501, any 4xx other than 429, and 2xx are not retried.
  if (code == 0 || (code >= 500 && code != 501)) {
    std::string status = std::to_string(code) + " " +
                         (response->reasonPhrase.empty() ? http::StatusText(code) : response->reasonPhrase);
    return {true, Error(text::Format("Unexpected HTTP status code %d (%s)", code, status), ErrorKind::HttpStatus)};
  }
  return {false, std::nullopt};
}

milliseconds CorvanCloudSDKBackoffPolicy(milliseconds minimum, milliseconds maximum, int attempt,
                                         const http::Response* response) {
  // Uses the system clock as now; the other overload takes now as an argument for the date case.
  return CorvanCloudSDKBackoffPolicy(minimum, maximum, attempt, response, std::chrono::system_clock::now());
}

milliseconds CorvanCloudSDKBackoffPolicy(milliseconds minimum, milliseconds maximum, int attempt,
                                         const http::Response* response, std::chrono::system_clock::time_point now) {
  if (response) {
    auto values = http::HeaderValues(response->headers, "Retry-After");
    if (!values.empty()) {
      // A negative value gives 0, and the value isn't limited by maximum, so "120" with a 30s
      // maximum waits 120s. A header that is neither seconds nor a date falls through to doubling.
      if (auto seconds = RetryAfterSeconds(values.front())) return std::chrono::seconds(std::max(0LL, *seconds));
      if (auto date = RetryAfterDate(values.front())) {
        // A date in the past waits 0; a date 90s ahead with a 30s maximum waits 30s.
        auto left = std::chrono::duration_cast<milliseconds>(*date - now);
        return std::clamp(left, milliseconds(0), maximum);
      }
    }
  }
  milliseconds wait = minimum;
  // Example: a minimum of 1s, a maximum of 30s and attempt 3 give 8s. Attempt 10 stops doubling at
  // 32s and returns 30s. A zero minimum always waits 0.
  for (int i = 0; i < attempt && wait < maximum; ++i) wait *= 2;
  return std::min(wait, maximum);
}

RetryableClient NewRetryableClient(CoreLine line) {
  RetryableClient client;
  client.transport = std::make_shared<http::CurlTransport>();
  client.CheckRetry = &CorvanCloudSDKRetryPolicy;
  client.Backoff = [](milliseconds min, milliseconds max, int attempt, const http::Response* response) {
    return CorvanCloudSDKBackoffPolicy(min, max, attempt, response);
  };
  client.Logger = [line](const std::string& message) { GetLogger(line)->Log(LevelDebug, "%s", message); };
  client.Sleep = &SleepUnlessEnded;
  return client;
}

void BaseService::EnableRetries(int maxRetries, std::chrono::milliseconds maxRetryInterval) {
  RetryableClient client = NewRetryableClient(Options->Line);
  // Values of 0 or less keep the client's own RetryMax and RetryWaitMax.
  if (maxRetries > 0) client.RetryMax = maxRetries;
  if (maxRetryInterval.count() > 0) client.RetryWaitMax = maxRetryInterval;
  Client = std::make_shared<RetryingTransport>(std::move(client));
}

}  // namespace monitoring::core
