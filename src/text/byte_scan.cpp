/*
 * Finds the next byte that needs escaping, using eight lookup tables built at compile time (one
 * per combination of the three stop flags). Where SSE2 is available and the text is at least 16
 * bytes, it tests 16 bytes per step instead.
 */
#include "text/byte_scan.hpp"

#include <array>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#define MONITORING_SCAN_SSE2 1
#endif

namespace monitoring::text {
namespace {

// Three flag bits give 2^3 combinations. Each combination is an index into kTables.
constexpr unsigned kStopCombinations = 8;

using StopTable = std::array<bool, 256>;

constexpr StopTable makeTable(unsigned stops) {
  StopTable table{};
  for (unsigned c = 0; c < 256; ++c) {
    // Controls and bytes from 0x80 on stop under every combination.
    bool stop = c < 0x20 || c >= 0x80;
    if ((stops & kStopQuoteBackslash) && (c == '"' || c == '\\')) stop = true;
    if ((stops & kStopHTML) && (c == '<' || c == '>' || c == '&')) stop = true;
    if ((stops & kStopDEL) && c == 0x7F) stop = true;
    table[c] = stop;
  }
  return table;
}

constexpr std::array<StopTable, kStopCombinations> makeTables() {
  std::array<StopTable, kStopCombinations> tables{};
  for (unsigned stops = 0; stops < kStopCombinations; ++stops) tables[stops] = makeTable(stops);
  return tables;
}

constexpr std::array<StopTable, kStopCombinations> kTables = makeTables();

}  // namespace

std::size_t NextStopByte(std::string_view text, std::size_t from, unsigned stops) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t i = from;
#if defined(MONITORING_SCAN_SSE2)
  // A text of at least 16 bytes guarantees the final load at size - 16 stays inside the text.
  if (size >= 16 && i < size) {
    // A signed comparison with 0x20 catches the controls and, as negative
    // values, every byte from 0x80 on.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i del = _mm_set1_epi8(0x7F);
    const bool quotes = stops & kStopQuoteBackslash, html = stops & kStopHTML, dels = stops & kStopDEL;
    // One bit for each of the 16 bytes at `at` that stops the scan.
    auto hits = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      __m128i hit = _mm_cmplt_epi8(block, space);
      if (quotes) {
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
      }
      if (html) {
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(block, less), _mm_cmpeq_epi8(block, greater)));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, ampersand));
      }
      if (dels) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, del));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; i + 16 <= size; i += 16) {
      // The lowest set bit is the earliest stopping byte in the block.
      if (const unsigned mask = hits(i); mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    if (i == size) return size;
    // The last bytes: the 16 that end the text, those before `i` left out.
    const std::size_t last = size - 16;
    // The final block overlaps bytes already scanned, and the mask clears them. For example, with
    // size 20 and i = 16, last is 4, and bits 0 to 11 are cleared so only bytes 16 to 19 count.
    const unsigned mask = hits(last) & ~((1u << (i - last)) - 1u);
    return mask != 0 ? last + static_cast<std::size_t>(__builtin_ctz(mask)) : size;
  }
#endif
  // Bits beyond the three flags are masked off, so the index stays inside the table array.
  const StopTable& table = kTables[stops & (kStopCombinations - 1)];
  while (i < size && !table[static_cast<unsigned char>(data[i])]) ++i;
  return i;
}

}  // namespace monitoring::text
