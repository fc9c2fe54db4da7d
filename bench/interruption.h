// Ending a benchmark cleanly on Ctrl-C, SIGTERM or SIGHUP: the handler only
// notes the signal; the driver's waits see it, stop the run in progress and
// throw `Interrupted`, so that every scratch directory is removed on the way
// out; main then ends the process by the same signal.
#pragma once

#include <signal.h>

#include <stdexcept>

namespace morvalen::bench {

struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};

// Installs the handlers, without SA_RESTART so that a blocked wait returns.
void CatchInterrupts();

// The signal that asked the driver to stop, 0 while none has.
int InterruptSignal();

// Throws Interrupted once a signal has asked the driver to stop.
void ThrowIfInterrupted();

// Ends the process by the signal that interrupted it, with its default action.
[[noreturn]] void EndByInterruptSignal();

// Keeps the interrupting signals away from the calling thread while it
// lives: a helper thread started meanwhile inherits the mask and never takes
// them, so they reach the thread that waits for the runs.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace morvalen::bench
