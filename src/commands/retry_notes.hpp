#pragma once
// What the user learns of the retries of a command's reading calls (the
// search, the resource group list, the alert API): while a call waits for
// its next attempt, the live line says so instead of a count that does not
// move; when a call fails after retries, the failure block adds the status
// and the number of attempts ("503 Service Unavailable after 4 attempts").

#include <functional>
#include <string>

#include "api/platform.hpp"

namespace monitoring::commands {

// Hears every retry event of the running command's platform (the command
// table installs it for each action).
void HearRetry(const api::RetryEvent& event);

// The second line of a failure after retries, once: empty when the last
// request was not retried or succeeded (and after it has been taken).
std::string TakeRetriedFailureLine();

// "retrying in 1 s, attempt 2 of 4" for a Waiting event.
std::string RetryingText(const api::RetryEvent& event);

// Where the live line of the moment hears of waits for the next attempt;
// the previous listener comes back when this one ends.
class RetryListener {
 public:
  explicit RetryListener(std::function<void(const api::RetryEvent&)> hear);
  ~RetryListener();
  RetryListener(const RetryListener&) = delete;
  RetryListener& operator=(const RetryListener&) = delete;

  void Hear(const api::RetryEvent& event) { hear_(event); }

 private:
  std::function<void(const api::RetryEvent&)> hear_;
  RetryListener* previous_;
};

}  // namespace monitoring::commands
