#pragma once
// The service core's general retry policy: every request repeated on
// transport failures that may pass, 429 and 5xx but 501, waiting as the
// server asks or doubling. BaseService::EnableRetries puts it behind a
// service; no client of the plugin turns it on (the plugin retries reads
// only, core/retry.hpp).

#include <chrono>

#include "core/retry.hpp"
#include "core/user_agent.hpp"
#include "http/http.hpp"

namespace monitoring::core {

// Decides whether an attempt is repeated (rows tried from top to bottom):
// ended context, redirect loop / unsupported scheme / untrusted authority,
// other transport failures, 429, 0 and 5xx except 501, anything else.
RetryDecision CorvanCloudSDKRetryPolicy(const http::Context& context, const http::Response* response,
                                        const Error* failure);

// The wait before the next attempt; attempt counts from 0. Retry-After in
// seconds is taken as it is, as an HTTP date it is limited to maximum;
// otherwise minimum * 2^attempt, limited to maximum.
std::chrono::milliseconds CorvanCloudSDKBackoffPolicy(std::chrono::milliseconds minimum,
                                                      std::chrono::milliseconds maximum, int attempt,
                                                      const http::Response* response);
std::chrono::milliseconds CorvanCloudSDKBackoffPolicy(std::chrono::milliseconds minimum,
                                                      std::chrono::milliseconds maximum, int attempt,
                                                      const http::Response* response,
                                                      std::chrono::system_clock::time_point now);

// The retrying client with the core's settings: core policies, diagnostics to
// the core logger at debug level, a plain pooled transport.
RetryableClient NewRetryableClient(CoreLine line = CoreLine::OneLogNoDumps);

}  // namespace monitoring::core
