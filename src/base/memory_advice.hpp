#pragma once
// Large texts that are written once from start to end (an answer's body, the
// JSON text of a listing's pages) take their memory from the system a page
// of 4 KiB at a time, each first touch a fault; on a virtual machine a fault
// costs more than filling the page. Making the room ready in one call before
// it is written saves those faults. Only a hint: where the system cannot do
// it, the pages come one fault at a time as before.

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace monitoring {

// Smaller room is not worth a call.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{256} << 10;

// Makes the reserved but unwritten room of text ready for writing, when it
// is large.
inline void PrepareLargeBuffer(std::string& text) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (text.capacity() - text.size() < kLargeBufferBytes) return;
  constexpr std::uintptr_t kPage = 4096;
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t first = (begin + text.size() + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + text.capacity()) & ~(kPage - 1);
  // A refusal (an old kernel) leaves the memory as it was.
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)text;
#endif
}

}  // namespace monitoring
