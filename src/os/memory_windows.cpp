#include "os/memory.hpp"

namespace monitoring::os {

// The Windows heap commits its pages itself; large pages need a privilege
// users do not have. Nothing to hint.
void PrepareMemory(void*, std::size_t) {}
void PreferHugePagesForHeap() {}

}  // namespace monitoring::os
