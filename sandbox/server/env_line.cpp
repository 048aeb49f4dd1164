/*
 * Turns name and value pairs into one shell export line and back. Values that hold only letters,
 * digits and a few marks are written bare, others in single quotes, and the parser undoes that
 * quoting.
 */
#include "env_line.hpp"

#include <cctype>

namespace monitoring::sandbox {
namespace {

bool isPlain(const std::string& value) {
  if (value.empty()) return false;
  for (unsigned char c : value) {
    if (!std::isalnum(c) && std::string_view("-_./:@%+,=").find((char)c) == std::string_view::npos) return false;
  }
  return true;
}

std::string quote(const std::string& value) {
  // Empty counts as not plain, so it is written as ''.
  if (isPlain(value)) return value;
  std::string out = "'";
  for (char c : value) {
    // A single quote ends the quoted run, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string FormatEnvLine(const EnvEntries& entries) {
  std::string line = "export";
  for (const auto& [name, value] : entries) line += " " + name + "=" + quote(value);
  return line;
}

Result<EnvEntries> ParseEnvLine(const std::string& line) {
  std::string_view rest(line);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
  // The prefix is optional, so a bare "A=1 B=2" parses too.
  if (rest.starts_with("export ")) rest.remove_prefix(7);
  EnvEntries entries;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size()) break;
    std::size_t eq = rest.find('=', i);
    if (eq == std::string_view::npos) return Fail("environment line: \"=\" missing after " + std::string(rest.substr(i)));
    std::string name(rest.substr(i, eq - i));
    std::string value;
    i = eq + 1;
    // A value ends at a space outside quotes. Escapes and quoted runs join up, so 'it'\''s' reads
    // back as it's.
    while (i < rest.size() && rest[i] != ' ') {
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value += rest[i + 1];
        i += 2;
      } else if (rest[i] == '\'') {
        std::size_t close = rest.find('\'', i + 1);
        if (close == std::string_view::npos) return Fail("environment line: unterminated quote in " + name);
        value += rest.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        value += rest[i++];
      }
    }
    entries.emplace_back(std::move(name), std::move(value));
  }
  return entries;
}

}  // namespace monitoring::sandbox
