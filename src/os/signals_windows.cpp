#include <windows.h>

#include "os/console_windows.hpp"
#include "os/signals.hpp"

namespace monitoring::os {
namespace {

// The status a POSIX shell reports for the signal the event stands for:
// 128 + SIGINT for Ctrl-C and Ctrl-Break, 128 + SIGHUP when the console goes.
UINT statusFor(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129; }

// The process's own handler, first installed and so called last: the
// console is left as it was found.
BOOL WINAPI endProcess(DWORD event) {
  RestoreConsole();
  ExitProcess(statusFor(event));
  return TRUE;
}

InterruptHook::Before hookBefore = nullptr;

// Called before endProcess (handlers run last installed first).
BOOL WINAPI runHook(DWORD) {
  if (hookBefore != nullptr) hookBefore();
  return FALSE;
}

}  // namespace

void PrepareSignals() { SetConsoleCtrlHandler(endProcess, TRUE); }

InterruptHook::InterruptHook(Before before) {
  hookBefore = before;
  installed_ = SetConsoleCtrlHandler(runHook, TRUE) != 0;
}

InterruptHook::~InterruptHook() {
  if (installed_) SetConsoleCtrlHandler(runHook, FALSE);
  hookBefore = nullptr;
}

// Console events come on a thread of their own: nothing to block.
InterruptsBlocked::InterruptsBlocked() : saved_{} {}
InterruptsBlocked::~InterruptsBlocked() {}

}  // namespace monitoring::os
