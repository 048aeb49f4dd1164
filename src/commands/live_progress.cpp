/*
 * Decides whether a command shows a live line on standard error and drives it. ShowsLiveProgress
 * picks None, Plain or Animated; ListingProgress and WaitingSpinner build their LiveLine only when
 * that choice is not None, and each registers a retry listener that rewrites the line while an
 * attempt waits. Counts in the line are grouped as the locale's catalogue says and coloured by
 * standard error's rule. ListingProgress::Found puts the count back once a retry message has
 * replaced it.
 */
#include "commands/live_progress.hpp"

#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::commands {
namespace {

// Numbers in the live line follow standard error's colour rule.
std::string countText(std::size_t count) {
  return sdk::terminal::ColorizeWhen(sdk::terminal::ErrColorSwitch(), GroupDigits(count), sdk::terminal::kCyanBold);
}

}  // namespace

ProgressShown ShowsLiveProgress(bool quiet, const std::string& output, api::ProgressStyle style) {
  if (quiet || output == "json" || output == "tsv" || style == api::ProgressStyle::Off) return ProgressShown::None;
  if (style == api::ProgressStyle::Plain) {
    return sdk::terminal::PlainLineWanted() ? ProgressShown::Plain : ProgressShown::None;
  }
  return sdk::terminal::LiveLineWanted() ? ProgressShown::Animated : ProgressShown::None;
}

std::string GroupDigits(std::uint64_t count, std::string_view separator, unsigned minimumGrouping) {
  const std::string digits = std::to_string(count);
  // Short numbers stay whole: with minimumGrouping 1, "999" (3 < 4) is returned as is; with 2,
  // "8005" (4 < 5) stays whole while "18005" becomes "18.005".
  if (digits.size() < 3 + std::size_t{minimumGrouping}) return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * separator.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit whose remaining count is a multiple of three: for
    // "1234567", at i=1 (6 left) and i=4 (3 left), giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(separator);
    out.push_back(digits[i]);
  }
  return out;
}

std::string GroupDigits(std::uint64_t count) {
  // Each catalogue names its locale's group separator and how many digits
  // must stand before the first one; a missing entry answers with its id.
  const std::string separator = i18n::T("t_digit_group_separator");
  const std::string minimum = i18n::T("t_digit_minimum_grouping");
  // Anything but a single digit 1 to 9, including a missing entry, falls back to grouping from the
  // first group on.
  const bool digit = minimum.size() == 1 && minimum[0] >= '1' && minimum[0] <= '9';
  const unsigned minimumGrouping = digit ? static_cast<unsigned>(minimum[0] - '0') : 1;
  return GroupDigits(count, separator == "t_digit_group_separator" ? std::string_view(",") : separator,
                     minimumGrouping);
}

std::string ListingProgressText(std::size_t count) {
  return i18n::T("t_progress_listing_instances", {{"Count", countText(count)}});
}

namespace {

sdk::terminal::LiveLine::Options lineOptions(ProgressShown shown, bool spinner) {
  if (shown == ProgressShown::Plain) return {.interval = sdk::terminal::kPlainLineInterval, .plain = true};
  return {.spinner = spinner};
}

}  // namespace

ListingProgress::ListingProgress(ProgressShown shown) {
  if (shown == ProgressShown::None) return;
  // The line starts at zero found, without a spinner, so it shows before the first page arrives.
  line_.emplace(ListingProgressText(0), lineOptions(shown, false));
  retries_.emplace([this](const api::RetryEvent& event) {
    // Only a wait for the next attempt changes the text; retrying_ makes the next Found restore
    // the count.
    if (event.kind != api::RetryEvent::Kind::Waiting) return;
    retrying_ = true;
    line_->SetText(i18n::T("t_progress_listing_retrying", {{"Retrying", RetryingText(event)}}));
  });
}

void ListingProgress::Found(std::size_t total) {
  // An unchanged count needs no redraw, unless a retry message is showing and must be replaced.
  if (!line_ || (total == total_ && !retrying_)) return;
  total_ = total;
  retrying_ = false;
  line_->SetText(ListingProgressText(total));
}

WaitingSpinner::WaitingSpinner(ProgressShown shown, const std::string& text) {
  if (shown == ProgressShown::None) return;
  line_.emplace(text, lineOptions(shown, true));
  retries_.emplace([this, text](const api::RetryEvent& event) {
    if (event.kind != api::RetryEvent::Kind::Waiting) return;
    // The retry text keeps what the command waits for beside the attempt.
    line_->SetText(i18n::T("t_progress_waiting_retrying", {{"Waiting", text}, {"Retrying", RetryingText(event)}}));
  });
}

}  // namespace monitoring::commands
