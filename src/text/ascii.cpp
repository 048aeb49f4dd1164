/*
 * ASCII-only lowercasing and case-insensitive comparison built on the per-byte helpers.
 */
#include "text/ascii.hpp"

namespace monitoring::text {

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  // A length mismatch rejects at once, since folding never changes length.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace monitoring::text
