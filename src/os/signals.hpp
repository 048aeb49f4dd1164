#pragma once
// Interrupts and the other signals of the process.

namespace monitoring::os {

// Start-up: what would kill the process in the middle of a save is turned
// into a failing write (SIGXFSZ under a file size limit). Nothing to do on
// Windows.
void PrepareSignals();

// While alive, an interrupt or termination (Ctrl-C, SIGTERM; on Windows
// Ctrl-C, Ctrl-Break and closing the console) first calls `before` (which
// must only write: on POSIX it runs in a signal handler), then does what it
// did before: the POSIX build re-raises the signal with the earlier
// disposition; the Windows build puts the console mode back and ends the
// process with the status a POSIX shell reports for that signal (130, or
// 129 when the console closes).
class InterruptHook {
 public:
  using Before = void (*)();
  explicit InterruptHook(Before before);
  ~InterruptHook();
  InterruptHook(const InterruptHook&) = delete;
  InterruptHook& operator=(const InterruptHook&) = delete;

 private:
  bool installed_ = false;
};

// Keeps interrupts away from the threads started while it is alive (on
// POSIX they inherit the mask): the thread that runs the command takes them.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  unsigned char saved_[128];
};

}  // namespace monitoring::os
