#pragma once
// Finding the next byte of a text that needs more than copying. Writers that
// escape (JSON strings, visible text) copy runs of plain bytes whole and
// look closer only where such a byte stands; the scan looks at 16 bytes at
// a time where the processor allows it, and through a table elsewhere.

#include <cstddef>
#include <string_view>

namespace monitoring::text {

// Bytes that always stop the scan: the C0 controls (below 0x20) and every
// byte of a multi-byte sequence (0x80 and up), which the caller decodes.
// These add to them.
enum ScanStop : unsigned {
  kStopQuoteBackslash = 1u << 0,  // '"' and '\\'
  kStopHTML = 1u << 1,            // '<', '>' and '&'
  kStopDEL = 1u << 2,             // 0x7F
};

// The offset of the first byte at or after `from` that stops the scan under
// `stops` (a combination of ScanStop), or text.size() when none does.
std::size_t NextStopByte(std::string_view text, std::size_t from, unsigned stops);

}  // namespace monitoring::text
