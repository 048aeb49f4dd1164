#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include "os/memory.hpp"

namespace monitoring::os {

// Linux only (madvise's populate and huge-page advice); elsewhere the pages
// come one fault at a time, as they always did.
void PrepareMemory(void* first, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(first);
  const std::uintptr_t from = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t to = (begin + size) & ~(kPage - 1);
  if (to <= from) return;
#if defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the room: memory around it (the
  // allocator's own, another block's) keeps the system's choice.
  const std::uintptr_t hugeFrom = (from + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t hugeTo = to & ~(kHugePage - 1);
  if (hugeTo > hugeFrom) (void)madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
#endif
  // A refusal (an old kernel) leaves the memory as it was.
  (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)size;
#endif
}

// glibc's allocator on Linux only; with another allocator nothing changes.
void PreferHugePagesForHeap() {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr int kRegionBytes = 64 << 20;
  // Blocks below this size come from the heap (the largest the allocator
  // takes); fixed thresholds also stop it from tuning them as blocks come
  // and go.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1) return;
  // The next growth of the heap takes the whole region; a block taken and
  // given back makes it grow now. The pad is then set back so that later
  // growth (past the region) takes only what it needs.
  if (mallopt(M_TOP_PAD, kRegionBytes) != 1) return;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile block = malloc(std::size_t{1} << 20);
  free(block);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  (void)mallopt(M_TOP_PAD, 128 << 10);
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t first = (before + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = after & ~(kPage - 1);
  if (before == static_cast<std::uintptr_t>(-1) || last <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace monitoring::os
