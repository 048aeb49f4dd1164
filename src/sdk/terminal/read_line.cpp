#include <string>

#include "os/console.hpp"
#include "sdk/terminal/prompt.hpp"

namespace monitoring::sdk::terminal {
namespace {

// The white-space characters beyond ASCII (Unicode White_Space), as UTF-8.
constexpr std::string_view kMultiByte[] = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
    "\u202F", "\u205F", "\u3000"};

bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of a white-space character (Unicode White_Space, as UTF-8) ending at
// position end of s, or 0.
std::size_t trailingSpace(std::string_view s, std::size_t end) {
  if (asciiSpace(s[end - 1])) return 1;
  for (std::string_view space : kMultiByte) {
    if (s.substr(0, end).ends_with(space)) return space.size();
  }
  return 0;
}

// Length of a white-space character starting at position begin of s, or 0.
std::size_t leadingSpace(std::string_view s, std::size_t begin) {
  if (asciiSpace(s[begin])) return 1;
  for (std::string_view space : kMultiByte) {
    if (s.substr(begin).starts_with(space)) return space.size();
  }
  return 0;
}

std::string trimSpace(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end) {
    const std::size_t n = leadingSpace(s, begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    const std::size_t n = trailingSpace(s, end);
    if (n == 0 || end - n < begin) break;
    end -= n;
  }
  return std::string(s.substr(begin, end - begin));
}

}  // namespace

Result<std::string> readLine(std::istream& reader) {
  std::string line;
  char c = 0;
  // One byte at a time, so that nothing after the line break is consumed
  // from a stream that other readers share.
  while (reader.get(c)) {
    if (c == '\n') return trimSpace(line);
    line.push_back(c);
  }
  return Fail(reader.eof() ? "EOF" : "read error", ErrorKind::Io);
}

Result<std::string> readAnswer(std::istream& reader, int fd, bool console) {
  // A Windows console gives the typed line as UTF-16 (ReadConsoleW): its
  // bytes in the console's code page would not be UTF-8.
  if (!console || !os::ReadsConsoleLines()) return readLine(reader);
  auto line = os::ReadConsoleLine(fd);
  if (!line) return Fail("EOF", ErrorKind::Io);
  return trimSpace(*line);
}

}  // namespace monitoring::sdk::terminal
