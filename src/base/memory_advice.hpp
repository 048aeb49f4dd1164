#pragma once
// Large texts that are written once from start to end (an answer's body, the
// JSON text of a listing's pages, a table's cells) take their memory from the
// system a page of 4 KiB at a time, and on a virtual machine the first touch
// of each page costs far more than filling it (about 10 µs a page measured on
// the reference machine: 2.5 ms a megabyte, more than reading the JSON in
// it). Two hints cut that: the room is asked to be backed by huge pages of
// 2 MiB where it covers whole ones (the system's transparent huge pages, when
// it offers them on request: a 2 MiB page costs about 0.2 ms, as much as
// some twenty small ones), and the room is made ready in one call before it
// is written. Only hints: where the system cannot follow them, the pages come
// one fault at a time as before.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace monitoring {

// Smaller room is not worth a call.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{256} << 10;

// Makes the bytes [used, capacity) of the block at data ready for writing,
// when they are many.
inline void PrepareLargeRoom(void* data, std::size_t used, std::size_t capacity) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (capacity < used || capacity - used < kLargeBufferBytes) return;
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + used + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + capacity) & ~(kPage - 1);
  if (last <= first) return;
#if defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the room: memory around it (the
  // allocator's own, another block's) keeps the system's choice.
  const std::uintptr_t hugeFirst = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t hugeLast = last & ~(kHugePage - 1);
  if (hugeLast > hugeFirst) (void)madvise(reinterpret_cast<void*>(hugeFirst), hugeLast - hugeFirst, MADV_HUGEPAGE);
#endif
  // A refusal (an old kernel) leaves the memory as it was.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)used;
  (void)capacity;
#endif
}

// The same for the reserved but unwritten room of a text.
inline void PrepareLargeBuffer(std::string& text) { PrepareLargeRoom(text.data(), text.size(), text.capacity()); }

// The same for the reserved but unused room of a vector of plain records.
template <class T>
void PrepareLargeBuffer(std::vector<T>& values) {
  PrepareLargeRoom(values.data(), values.size() * sizeof(T), values.capacity() * sizeof(T));
}

// Asks for the heap's memory in huge pages, once at start-up, before the
// process allocates much: every block of up to 32 MiB (the parser's
// buffers, answers, tables) then comes from a heap region of 64 MiB taken
// from the system at once and advised for huge pages, instead of 4 KiB pages
// each faulted in at first touch. The region is only address space until it
// is touched; a command that needs little memory touches little of it. Freed
// memory stays with the process until it ends (a command's life), so the
// region is never given back and taken again in small pages. Only hints: with
// another allocator or where the system refuses, nothing changes.
inline void PreferHugePagesForHeap() {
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

}  // namespace monitoring
