#include <cstddef>

#include "sdk/terminal/colors.hpp"

namespace monitoring::sdk::terminal {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTerminator(char c) { return c == 'm' || c == '|' || c == 'K'; }

// Up to two digits starting at i; returns how many.
std::size_t digitsAt(std::string_view s, std::size_t i) {
  std::size_t n = 0;
  while (n < 2 && i + n < s.size() && isDigit(s[i + n])) ++n;
  return n;
}

// Length of a colour sequence starting at i (which holds ESC), or 0. The
// parts of the sequence never overlap its terminator, so the first complete
// reading is the only one.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  if (i + 1 >= s.size() || s[i + 1] != '[') return 0;
  std::size_t p = i + 2;
  const std::size_t first = digitsAt(s, p);
  if (first > 0) {
    const std::size_t semicolon = p + first;
    if (semicolon < s.size() && s[semicolon] == ';') {
      const std::size_t second = digitsAt(s, semicolon + 1);
      const std::size_t end = semicolon + 1 + second;
      if (second > 0 && end < s.size() && isTerminator(s[end])) return end + 1 - i;
    }
    p += first;
  }
  if (p < s.size() && isTerminator(s[p])) return p + 1 - i;
  return 0;
}

}  // namespace

std::string Decolorize(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  std::size_t i = 0;
  while (i < message.size()) {
    const std::size_t esc = message.find('\x1b', i);
    if (esc == std::string_view::npos) {
      out.append(message.substr(i));
      break;
    }
    out.append(message.substr(i, esc - i));
    const std::size_t length = sequenceLength(message, esc);
    if (length == 0) {
      out.push_back('\x1b');
      i = esc + 1;
    } else {
      i = esc + length;
    }
  }
  return out;
}

}  // namespace monitoring::sdk::terminal
