/*
 * Turns the --enabled and --severity values into tests of one alert, where an empty test means the
 * filter keeps every alert. The severity value is cut into trimmed comma pieces and sorted once,
 * so each alert costs one binary search on its lower-cased label.
 */
#include "commands/alert_list/filters.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "text/unicode_case.hpp"

namespace monitoring::commands::alert_list {
namespace {

// The pieces between commas, trimmed of blanks and tabs, empty ones dropped.
std::vector<std::string> splitSeverities(const std::string& value) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The loop runs while start equals the size, so an empty value or a trailing comma gives one
  // more piece, which is empty and dropped.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    const std::string_view piece(value.data() + start, comma - start);
    const auto first = piece.find_first_not_of(" \t");
    // Keeps the span from the first to the last non-blank: " low " gives first 1 and last 3, so
    // substr(1, 3) is "low".
    if (first != std::string_view::npos) pieces.emplace_back(piece.substr(first, piece.find_last_not_of(" \t") - first + 1));
    start = comma + 1;
  }
  return pieces;
}

}  // namespace

models::AlertTest FilterAlertsByEnabled(const std::string& enabled) {
  if (enabled == "all") return {};
  return [enabled](const models::Alert& alert) { return enabled == (alert.Enabled ? "true" : "false"); };
}

models::AlertTest FilterAlertsBySeverity(const std::string& severity) {
  std::vector<std::string> pieces = splitSeverities(text::ToLowerUnicode(severity));
  // "all" anywhere in the list turns the filter off, as in "high,all".
  if (pieces.empty() || std::ranges::find(pieces, std::string("all")) != pieces.end()) return {};
  // The sorted pieces move into the test, which then owns them and searches them for each alert.
  std::ranges::sort(pieces);
  return [pieces = std::move(pieces)](const models::Alert& alert) {
    return std::binary_search(pieces.begin(), pieces.end(), text::ToLowerUnicode(alert.SeverityLabel));
  };
}

}  // namespace monitoring::commands::alert_list
