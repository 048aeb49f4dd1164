/*
 * Turns the parameters of one colour sequence into console attribute bits, and measures how much
 * of a text's end is an unfinished UTF-8 character or escape sequence. AttributesAfter applies the
 * ";"-separated codes in order, each changing the result of the one before. IncompleteTail looks
 * at the last escape first, then at the last bytes.
 */
#include "os/console_text.hpp"

#include <algorithm>

namespace monitoring::os {
namespace {

constexpr std::uint16_t kForegroundColours = kForegroundRed | kForegroundGreen | kForegroundBlue;
constexpr std::uint16_t kBackgroundColours = kBackgroundRed | kBackgroundGreen | kBackgroundBlue;

// An ANSI colour number 0-7 (red 1, green 2, blue 4) in the console's bits.
std::uint16_t colourBits(int ansi, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
  // Bit 1 of the ANSI number is red, bit 2 green and bit 4 blue: 3 gives red and green.
  return static_cast<std::uint16_t>(((ansi & 1) ? red : 0) | ((ansi & 2) ? green : 0) | ((ansi & 4) ? blue : 0));
}

}  // namespace

std::uint16_t AttributesAfter(std::uint16_t current, std::uint16_t defaults, std::string_view parameters) {
  // An empty list means a reset, as "\x1b[m" does.
  if (parameters.empty()) parameters = "0";
  std::uint16_t a = current;
  std::size_t start = 0;
  // The "<=" also reads an empty field after a final ";" as code 0: "1;" sets intensity and then
  // resets.
  while (start <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    int code = 0;
    for (char c : parameters.substr(start, end - start)) {
      // Non-digits are skipped and the value is capped at 1000, so a long run of digits cannot
      // overflow and matches no code.
      if (c >= '0' && c <= '9') code = std::min(code * 10 + (c - '0'), 1000);
    }
    if (code == 0) {
      a = defaults;
    } else if (code == 1) {
      a |= kForegroundIntensity;
    } else if (code == 22) {
      a &= static_cast<std::uint16_t>(~kForegroundIntensity);
    } else if (code >= 30 && code <= 37) {
      // Only the three colour bits change; any intensity stays.
      a = static_cast<std::uint16_t>((a & ~kForegroundColours) |
                                     colourBits(code - 30, kForegroundRed, kForegroundGreen, kForegroundBlue));
    } else if (code == 39) {
      a = static_cast<std::uint16_t>((a & ~kForegroundColours) | (defaults & kForegroundColours));
    } else if (code >= 40 && code <= 47) {
      a = static_cast<std::uint16_t>((a & ~kBackgroundColours) |
                                     colourBits(code - 40, kBackgroundRed, kBackgroundGreen, kBackgroundBlue));
    } else if (code == 49) {
      // Unlike 39, this also puts back the default background intensity.
      a = static_cast<std::uint16_t>((a & ~(kBackgroundColours | kBackgroundIntensity)) |
                                     (defaults & (kBackgroundColours | kBackgroundIntensity)));
    } else if (code >= 90 && code <= 97) {
      // Bright colours: the same bits plus foreground intensity, so 91 sets red and intensity.
      a = static_cast<std::uint16_t>((a & ~kForegroundColours) | kForegroundIntensity |
                                     colourBits(code - 90, kForegroundRed, kForegroundGreen, kForegroundBlue));
    }
    start = end + 1;
  }
  return a;
}

std::size_t IncompleteTail(std::string_view text) {
  // An escape sequence begun but not ended.
  const std::size_t escape = text.rfind('\x1b');
  if (escape != std::string_view::npos) {
    std::size_t i = escape + 1;
    // An escape as the very last byte: all of it waits.
    if (i == text.size()) return text.size() - escape;
    if (text[i] == '[') {
      ++i;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      // No final byte (0x40-0x7E) after "[" yet, so the sequence is incomplete; a finished one
      // falls through to the UTF-8 check.
      if (i == text.size()) return text.size() - escape;
    }
  }
  // A UTF-8 character begun but not ended: its lead byte among the last three.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    // Continuation bytes are passed over until the lead byte is found.
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Incomplete when the character needs more bytes than are left: a three-byte lead as the last
    // byte but one gives 2.
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace monitoring::os
