#pragma once
// What the Windows files of the console, the signals and the hidden input
// share: a POSIX terminal keeps no mode of ours to put back.

namespace monitoring::os {

// Puts back the console modes PrepareConsoleOutput changed (also done when
// the process exits, and by the interrupt handling of signals.hpp).
void RestoreConsole();

}  // namespace monitoring::os
