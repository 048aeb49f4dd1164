#pragma once
// What the commands show on the terminal while they wait: a listing counts
// the instances found as pages arrive, a single call shows a spinner with
// what it waits for. Both live on standard error only, and only for a person
// at a terminal (see ShowsLiveProgress); standard output never changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/platform.hpp"
#include "commands/retry_notes.hpp"
#include "sdk/terminal/live_line.hpp"

namespace monitoring::commands {

// How a command shows that it waits, if at all.
enum class ProgressShown { None, Animated, Plain };

// None with --quiet, for machine output (json, tsv), with the setting "off"
// and when standard error is no terminal; Plain with the setting "plain"
// (plain lines need no cursor control, so TERM=dumb does for them);
// otherwise Animated when the terminal can show it (TERM set, not "dumb").
ProgressShown ShowsLiveProgress(bool quiet, const std::string& output, api::ProgressStyle style);

// The count with the locale's digit grouping ("20,000", "20.000", "20 000";
// Spanish leaves four digits whole: "8005", "18.005").
std::string GroupDigits(std::uint64_t count);
// The same with a given group separator (pure; for tests). The first group
// is set apart only when at least `minimumGrouping` digits stand before it.
std::string GroupDigits(std::uint64_t count, std::string_view separator, unsigned minimumGrouping = 1);

// The text of the listing's progress line for `count` instances found.
std::string ListingProgressText(std::size_t count);

// "Listing service instances… N found", from the first page on; while a
// page waits for its next attempt, "Listing service instances… retrying in
// 1 s, attempt 2 of 4".
// (plain: at most every kPlainLineInterval, when the text changed).
class ListingProgress {
 public:
  explicit ListingProgress(ProgressShown shown);
  // After each page: the instances found so far.
  void Found(std::size_t total);

 private:
  std::optional<sdk::terminal::LiveLine> line_;
  // While a page waits for its next attempt, the line says so.
  std::optional<RetryListener> retries_;
  bool retrying_ = false;
  std::size_t total_ = 0;
};

// A spinner and what the command waits for, for as long as it lives, and
// when the next attempt comes while the call is retried.
// (plain: each text once, without a spinner).
class WaitingSpinner {
 public:
  WaitingSpinner(ProgressShown shown, const std::string& text);

 private:
  std::optional<sdk::terminal::LiveLine> line_;
  std::optional<RetryListener> retries_;
};

}  // namespace monitoring::commands
