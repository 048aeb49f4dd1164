/*
 * Measures how many terminal columns text takes, with a shortcut for printable ASCII, otherwise
 * stripping colour sequences via Decolorize and walking grapheme clusters with utf8proc. Each
 * cluster counts the first non-zero width CodePointWidth gives among its code points, and a broken
 * byte counts one. The East Asian choice is one process-wide atomic, set by UseEastAsianRule and
 * read by the one-argument DisplayWidth.
 */
#include "sdk/terminal/display_width.hpp"

#include <utf8proc.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/east_asian_width.hpp"

namespace monitoring::sdk::terminal {
namespace {

bool plainAscii(std::string_view text) {
  for (unsigned char c : text) {
    // Space through tilde is one column per byte; a control byte such as ESC or any non-ASCII byte
    // takes the slow path.
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Sums the cluster widths of text without colour sequences.
std::size_t clusterWidths(std::string_view text, bool eastAsian) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  std::size_t total = 0;
  int clusterWidth = 0;
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t breakState = 0;
  utf8proc_ssize_t i = 0;
  while (i < size) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes + i, size - i, &cp);
    if (n <= 0) {
      // A byte that is not valid UTF-8 shows as one replacement character.
      total += static_cast<std::size_t>(clusterWidth) + 1;
      clusterWidth = 0;
      // The broken byte also ends the cluster, so what follows starts afresh.
      previous = -1;
      breakState = 0;
      i += 1;
      continue;
    }
    // breakState carries context across calls for break rules spanning several code points.
    if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, cp, &breakState)) {
      total += static_cast<std::size_t>(clusterWidth);
      clusterWidth = 0;
    }
    // E.g. "e" then a combining acute: "e" sets width 1, the mark joins the cluster and adds
    // nothing, total 1.
    if (clusterWidth == 0) clusterWidth = CodePointWidth(static_cast<char32_t>(cp), eastAsian);
    previous = cp;
    i += n;
  }
  return total + static_cast<std::size_t>(clusterWidth);
}

std::atomic<bool> eastAsianRule{false};

}  // namespace

int CodePointWidth(char32_t codePoint, bool eastAsian) {
  const auto cp = static_cast<utf8proc_int32_t>(codePoint);
  // Values outside Unicode and unassigned code points take no column.
  if (cp < 0 || cp > 0x10FFFF) return 0;
  const utf8proc_category_t category = utf8proc_category(cp);
  if (category == UTF8PROC_CATEGORY_CN) return 0;
  const int width = utf8proc_charwidth(cp);
  // Only a width-1 code point can widen to 2 under the East Asian rule.
  if (width != 1) return width;
  if (eastAsian && (category == UTF8PROC_CATEGORY_CO || IsEastAsianAmbiguous(codePoint))) return 2;
  return 1;
}

std::size_t DisplayWidth(std::string_view text, bool eastAsian) {
  if (plainAscii(text)) return text.size();
  if (text.find('\x1b') != std::string_view::npos) {
    const std::string plain = Decolorize(text);
    return plainAscii(plain) ? plain.size() : clusterWidths(plain, eastAsian);
  }
  return clusterWidths(text, eastAsian);
}

std::size_t DisplayWidth(std::string_view text) {
  return DisplayWidth(text, EastAsianRuleInUse());
}

bool EastAsianRule(std::string_view setting, unsigned codePage, std::string_view locale) {
  if (setting == "1") return true;
  if (setting == "0") return false;
  if (codePage != 0) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 51932;
  }
  // The language is the text before the first '_', '.', '@' or '-': "ja_JP.UTF-8" gives "ja".
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@-"));
  return language == "ja" || language == "ko" || language == "zh";
}

bool EastAsianRuleInUse() { return eastAsianRule.load(std::memory_order_relaxed); }

void UseEastAsianRule(bool eastAsian) { eastAsianRule.store(eastAsian, std::memory_order_relaxed); }

}  // namespace monitoring::sdk::terminal
