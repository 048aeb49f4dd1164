#include "text/visible.hpp"

#include "text/byte_scan.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsActiveRune(char32_t r) {
  return (r >= 0x80 && r <= 0x9F) ||      // C1 controls, CSI and OSC among them
         (r >= 0x202A && r <= 0x202E) ||  // bidirectional embeddings and overrides
         (r >= 0x2066 && r <= 0x2069) ||  // bidirectional isolates
         r == 0x2028 || r == 0x2029;      // line and paragraph separators
}

void AppendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default:
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
  }
}

void AppendRuneEscape(std::string& out, char32_t r) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
}

// What a form of the text keeps besides the printable characters.
struct Form {
  bool keepLineFeeds = false;
  bool escapeBackslash = false;  // "\\", so that every escape can be undone
};

bool isActiveByte(unsigned char c, Form form) {
  return (c < 0x20 && !(form.keepLineFeeds && c == '\n')) || c == 0x7F || (form.escapeBackslash && c == '\\');
}

// The bytes the scan stops at: every control, DEL, every non-ASCII byte
// and, where it is escaped, the backslash (with the quote, which is kept).
// Runs of printable ASCII between them are taken whole.
unsigned stopsFor(Form form) { return kStopDEL | (form.escapeBackslash ? kStopQuoteBackslash : 0u); }

bool needsVisible(std::string_view text, Form form) {
  const unsigned stops = stopsFor(form);
  std::size_t i = NextStopByte(text, 0, stops);
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (isActiveByte(c, form)) return true;
      ++i;
    } else {
      const DecodedRune r = DecodeRune(text.substr(i));
      if (!r.valid || IsActiveRune(r.rune)) return true;
      i += r.size;
    }
    i = NextStopByte(text, i, stops);
  }
  return false;
}

std::string makeVisible(std::string_view text, Form form) {
  const unsigned stops = stopsFor(form);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = NextStopByte(text, i, stops);
    out.append(text.data() + i, end - i);
    i = end;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\\' && form.escapeBackslash) {
        out += "\\\\";
      } else if (isActiveByte(c, form)) {
        AppendControl(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const DecodedRune r = DecodeRune(text.substr(i));
    if (!r.valid) {
      out += "\xEF\xBF\xBD";  // U+FFFD
    } else if (IsActiveRune(r.rune)) {
      AppendRuneEscape(out, r.rune);
    } else {
      out.append(text.substr(i, r.size));
    }
    i += r.size;
  }
  return out;
}

}  // namespace

bool NeedsVisible(std::string_view text) { return needsVisible(text, {}); }

std::string Visible(std::string&& text) {
  if (!needsVisible(text, {})) return std::move(text);
  return makeVisible(text, {});
}

std::string Visible(std::string_view text) {
  if (!needsVisible(text, {})) return std::string(text);
  return makeVisible(text, {});
}

std::string VisibleLines(std::string_view text) {
  constexpr Form kLines{.keepLineFeeds = true};
  if (!needsVisible(text, kLines)) return std::string(text);
  return makeVisible(text, kLines);
}

void AppendTSVField(std::string& out, std::string_view text) {
  constexpr Form kField{.escapeBackslash = true};
  if (!needsVisible(text, kField)) {
    out.append(text);
    return;
  }
  out += makeVisible(text, kField);
}

}  // namespace monitoring::text
