#include "commands/retry_notes.hpp"

#include <algorithm>
#include <optional>

#include "i18n/i18n.hpp"

namespace monitoring::commands {
namespace {

// One command runs per process, on one thread: the listener of the moment
// and the last request's failure after retries.
RetryListener* currentListener = nullptr;
std::optional<std::string> retriedFailure;

std::string retriedFailureLine(const api::RetryEvent& event) {
  const std::string attempts = std::to_string(event.attempt);
  if (event.statusLine.empty()) return i18n::T("t_request_attempts_no_answer", {{"Attempts", attempts}});
  return i18n::T("t_request_attempts", {{"Status", event.statusLine}, {"Attempts", attempts}});
}

}  // namespace

void HearRetry(const api::RetryEvent& event) {
  switch (event.kind) {
    case api::RetryEvent::Kind::Started:
      retriedFailure.reset();
      break;
    case api::RetryEvent::Kind::GaveUp:
      retriedFailure = retriedFailureLine(event);
      break;
    case api::RetryEvent::Kind::Waiting:
      break;
  }
  if (currentListener) currentListener->Hear(event);
}

std::string TakeRetriedFailureLine() {
  std::string line = retriedFailure.value_or("");
  retriedFailure.reset();
  return line;
}

std::string RetryingText(const api::RetryEvent& event) {
  // Whole seconds, rounded up: a wait of 377 ms is "1 s", never "0 s".
  const long long seconds = std::max<long long>(1, (event.wait.count() + 999) / 1000);
  return i18n::T("t_progress_retrying", {{"Seconds", std::to_string(seconds)},
                                         {"Attempt", std::to_string(event.attempt)},
                                         {"Attempts", std::to_string(event.attempts)}});
}

RetryListener::RetryListener(std::function<void(const api::RetryEvent&)> hear)
    : hear_(std::move(hear)), previous_(currentListener) {
  currentListener = this;
}

RetryListener::~RetryListener() { currentListener = previous_; }

}  // namespace monitoring::commands
