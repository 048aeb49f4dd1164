#include "core/retry.hpp"

#include "http/unexpected_answer.hpp"

#include <ctime>
#include <random>
#include <thread>

#include "core/secrets.hpp"
#include "http/curl_transport.hpp"
#include "os/clock.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::core {
namespace {

using std::chrono::milliseconds;

// HTTP dates in the three forms servers use: RFC 1123, RFC 850, asctime.
std::optional<std::chrono::system_clock::time_point> parseHTTPDateImpl(const std::string& value) {
  static constexpr const char* kLayouts[] = {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT",
                                             "%a %b %e %H:%M:%S %Y"};
  for (const char* layout : kLayouts) {
    std::tm tm{};
    const char* end = os::ParseTime(value.c_str(), layout, tm);
    if (end && *end == '\0') return std::chrono::system_clock::from_time_t(os::FromUTC(tm));
  }
  return std::nullopt;
}

std::optional<long long> parseDecimalImpl(const std::string& value) {
  if (value.empty()) return std::nullopt;
  size_t i = value[0] == '-' || value[0] == '+' ? 1 : 0;
  if (i == value.size()) return std::nullopt;
  long long n = 0;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9' || n > 1'000'000'000'000LL) return std::nullopt;
    n = n * 10 + (value[i] - '0');
  }
  return value[0] == '-' ? -n : n;
}

}  // namespace

std::optional<long long> RetryAfterSeconds(const std::string& value) { return parseDecimalImpl(value); }

std::optional<std::chrono::system_clock::time_point> RetryAfterDate(const std::string& value) {
  return parseHTTPDateImpl(value);
}

bool SleepUnlessEnded(milliseconds wait, const http::Context& context) {
  auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (context.Cancelled() || context.Expired()) return false;
    auto left = until - std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, milliseconds(50)));
  }
  return !(context.Cancelled() || context.Expired());
}

RetryDecision ReadRetryPolicy(const http::Context& context, const http::Response* response, const Error* failure) {
  if (context.Cancelled()) return {false, Error("context canceled", ErrorKind::Canceled)};
  if (context.Expired()) return {false, Error("context deadline exceeded", ErrorKind::Timeout)};
  if (failure) {
    return {failure->kind == ErrorKind::Network && http::CauseOf(*failure) == http::FailureCause::NoAnswer,
            std::nullopt};
  }
  if (!response) return {false, std::nullopt};
  switch (response->statusCode) {
    case 429:
    case 502:
    case 503:
    case 504:
      return {true, std::nullopt};
    default:
      return {false, std::nullopt};
  }
}

milliseconds ReadBackoffPolicy(milliseconds minimum, milliseconds maximum, int attempt, const http::Response* response,
                               std::chrono::system_clock::time_point now, double jitter) {
  milliseconds ceiling = minimum;
  for (int i = 0; i < attempt && ceiling < maximum; ++i) ceiling *= 2;
  ceiling = std::min(ceiling, maximum);
  const double fraction = 0.5 + 0.5 * std::clamp(jitter, 0.0, 1.0);
  const milliseconds backoff(static_cast<long long>(static_cast<double>(ceiling.count()) * fraction));
  if (!response) return backoff;
  auto values = http::HeaderValues(response->headers, "Retry-After");
  if (values.empty()) return backoff;
  // The server's wish is honoured in full: coming back earlier than asked
  // only earns another refusal. A wish of no wait at all (0, a negative
  // number, a date that has passed) would let the attempts follow each
  // other at once, so the back-off stays the floor. A wish too long for the
  // request's time limit is left to the retrying client, which then stops
  // and reports the answer.
  if (auto seconds = RetryAfterSeconds(values.front())) {
    return std::max<milliseconds>(backoff, std::chrono::seconds(std::clamp(*seconds, 0LL, 1'000'000'000LL)));
  }
  if (auto date = RetryAfterDate(values.front())) {
    return std::max(backoff, std::chrono::duration_cast<milliseconds>(*date - now));
  }
  return backoff;
}

Result<http::Response> RetryableClient::Do(const http::Context& context, const http::Request& request) const {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> limitEnd;
  if (RequestLimit.count() > 0) limitEnd = Clock::now() + RequestLimit;
  const std::string where = request.method + " " + MaskURL(request.url);
  // The URL, the reason phrase and a failure's text came from outside: the
  // note shows them as the trace shows every server text, on one line.
  auto note = [this, &where](const std::string& what) {
    if (Logger) Logger(text::Visible(where + ": " + what));
  };
  const int attempts = RetryMax + 1;
  if (Watch) Watch({.kind = RetryEvent::Kind::Started, .attempt = 1, .attempts = attempts});
  // After the last attempt of a request that was retried: the outcome, as
  // the watcher hears it, when it is a failure.
  auto gaveUp = [&](int made, const Result<http::Response>& outcome) {
    if (!Watch || made < 2) return;
    if (outcome && outcome->statusCode < 400) return;
    RetryEvent event{.kind = RetryEvent::Kind::GaveUp, .attempt = made, .attempts = attempts};
    if (outcome) {
      event.status = outcome->statusCode;
      event.statusLine = http::StatusLine(outcome->statusCode);
    }
    Watch(event);
  };
  for (int attempt = 0;; ++attempt) {
    // Later attempts get only what is left of the first one's time limit.
    http::Context attemptContext = context;
    if (limitEnd && attempt > 0 && (!context.Deadline() || *limitEnd < *context.Deadline())) {
      attemptContext = context.WithDeadline(*limitEnd);
    }
    Result<http::Response> outcome = transport->Send(attemptContext, request);
    if (!outcome && attempt > 0 && limitEnd && outcome.error().kind == ErrorKind::Timeout && !context.Expired() &&
        !context.Cancelled()) {
      // The limit ran out in a later attempt: the same failure as when the first one runs out.
      outcome = Fail(http::RequestTimedOut(request.url, RequestLimit));
    }
    const http::Response* response = outcome ? &*outcome : nullptr;
    const Error* failure = outcome ? nullptr : &outcome.error();
    RetryDecision decision = CheckRetry(context, response, failure);
    if (!decision.retry) {
      // An ended context is reported as such; otherwise what arrived.
      if (decision.error && !failure && (decision.error->kind == ErrorKind::Canceled ||
                                         decision.error->kind == ErrorKind::Timeout)) {
        return Fail(*decision.error);
      }
      gaveUp(attempt + 1, outcome);
      return outcome;
    }
    const std::string reason =
        response ? text::Format("%d %s", response->statusCode,
                                response->reasonPhrase.empty() ? http::StatusText(response->statusCode)
                                                               : response->reasonPhrase)
                 : MaskTokens(failure->message);
    int remaining = RetryMax - attempt;
    if (remaining <= 0) {
      note(reason + "; no retries left");
      gaveUp(attempt + 1, outcome);
      return outcome;  // pass-through: the last answer as it came
    }
    auto wait = Backoff(RetryWaitMin, RetryWaitMax, attempt, response);
    if (limitEnd && Clock::now() + wait >= *limitEnd) {
      note(text::Format("%s; not retrying: waiting %dms would pass the request time limit", reason,
                        static_cast<long long>(wait.count())));
      gaveUp(attempt + 1, outcome);
      return outcome;
    }
    note(text::Format("%s; retrying in %dms (%d left)", reason, static_cast<long long>(wait.count()), remaining));
    if (Watch) Watch({.kind = RetryEvent::Kind::Waiting, .attempt = attempt + 2, .attempts = attempts, .wait = wait});
    if (!(Sleep ? Sleep(wait, context) : SleepUnlessEnded(wait, context))) {
      if (context.Cancelled()) return Fail("context canceled", ErrorKind::Canceled);
      return Fail("context deadline exceeded", ErrorKind::Timeout);
    }
  }
}

RetryableClient NewReadRetryClient(std::shared_ptr<http::Transport> transport, std::chrono::seconds requestLimit) {
  RetryableClient client;
  client.transport = std::move(transport);
  client.RetryMax = 3;
  client.RetryWaitMin = milliseconds(500);
  client.RetryWaitMax = milliseconds(10000);
  client.CheckRetry = &ReadRetryPolicy;
  client.Backoff = [](milliseconds min, milliseconds max, int attempt, const http::Response* response) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    return ReadBackoffPolicy(min, max, attempt, response, std::chrono::system_clock::now(), jitter(random));
  };
  client.Sleep = &SleepUnlessEnded;
  client.RequestLimit = requestLimit;
  return client;
}

std::shared_ptr<http::Transport> ReadRetryTransport(std::shared_ptr<http::Transport> inner,
                                                    std::chrono::seconds requestLimit, RetryWatch watch,
                                                    std::function<void(const std::string&)> notes) {
  RetryableClient client = NewReadRetryClient(std::move(inner), requestLimit);
  client.Watch = std::move(watch);
  client.Logger = std::move(notes);
  return std::make_shared<RetryingTransport>(std::move(client));
}

}  // namespace monitoring::core
