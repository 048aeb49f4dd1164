#include <pthread.h>
#include <signal.h>

#include <cstring>

#include "os/signals.hpp"

namespace monitoring::os {
namespace {

// The hook in force and the dispositions it replaced, for the handler,
// which re-installs them itself so that the signal then does what it did
// before.
InterruptHook::Before hookBefore = nullptr;
struct sigaction previousInt {};
struct sigaction previousTerm {};

extern "C" void runHookAndResignal(int signal) {
  // Only async-signal-safe calls: the hook's write, then the earlier disposition.
  if (hookBefore != nullptr) hookBefore();
  ::sigaction(signal, signal == SIGINT ? &previousInt : &previousTerm, nullptr);
  ::raise(signal);
}

}  // namespace

void PrepareSignals() {
  // Under a file size limit (ulimit -f) a write past it would kill the
  // process with SIGXFSZ in the middle of a save, leaving the temporary file
  // that holds the tokens behind. Ignored, the write fails with EFBIG and the
  // save cleans up and reports like any other failed write.
  ::signal(SIGXFSZ, SIG_IGN);
}

InterruptHook::InterruptHook(Before before) {
  ::sigaction(SIGINT, nullptr, &previousInt);
  ::sigaction(SIGTERM, nullptr, &previousTerm);
  hookBefore = before;
  struct sigaction action {};
  action.sa_handler = runHookAndResignal;
  sigemptyset(&action.sa_mask);
  // A signal the process ignores (a job started with nohup) stays ignored.
  if (previousInt.sa_handler != SIG_IGN) ::sigaction(SIGINT, &action, nullptr);
  if (previousTerm.sa_handler != SIG_IGN) ::sigaction(SIGTERM, &action, nullptr);
  installed_ = true;
}

InterruptHook::~InterruptHook() {
  if (!installed_) return;
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  hookBefore = nullptr;
}

InterruptsBlocked::InterruptsBlocked() {
  static_assert(sizeof(sigset_t) <= sizeof saved_, "room for the saved mask");
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
  std::memcpy(saved_, &old, sizeof old);
}

InterruptsBlocked::~InterruptsBlocked() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace monitoring::os
