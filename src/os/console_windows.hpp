#pragma once
// What the Windows files of the console, the signals and the hidden input
// share: a POSIX terminal keeps no mode of ours to put back.

namespace monitoring::os {

// Puts back the console modes PrepareConsoleOutput changed (also done when
// the process exits, and by the interrupt handling of signals.hpp).
void RestoreConsole();

// The Windows handle behind a C descriptor: the standard ones by the
// console's own handles, so that a console stays found when the C runtime's
// descriptors were redirected. INVALID_HANDLE_VALUE for a negative one.
// (A HANDLE: this header stays free of <windows.h>.)
void* ConsoleHandle(int fd);

}  // namespace monitoring::os
