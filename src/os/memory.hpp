#pragma once
// Hints to the system's memory manager for large buffers. Only hints: where
// the system cannot follow them, nothing changes.

#include <cstddef>

namespace monitoring::os {

// Backs the bytes [first, first + size) with huge pages where they cover
// whole ones, and makes them ready for writing in one call.
void PrepareMemory(void* first, std::size_t size);

// Asks for the heap's memory in huge pages, once at start-up.
void PreferHugePagesForHeap();

}  // namespace monitoring::os
