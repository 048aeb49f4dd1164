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
#include <string>
#include <vector>

#include "os/memory.hpp"

namespace monitoring {

// Smaller room is not worth a call.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{256} << 10;

// Makes the bytes [used, capacity) of the block at data ready for writing,
// when they are many.
inline void PrepareLargeRoom(void* data, std::size_t used, std::size_t capacity) {
  if (capacity < used || capacity - used < kLargeBufferBytes) return;
  os::PrepareMemory(static_cast<char*>(data) + used, capacity - used);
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
inline void PreferHugePagesForHeap() { os::PreferHugePagesForHeap(); }

}  // namespace monitoring
