// The host's SIGFPE enters the handler on vector 00h (divide error), as the
// processor's divide trap does. The program's code has no division that can
// trap, so a SIGFPE is one sent to the process; like an interrupt it is
// taken at the next point the machine serves the program (a DOS service,
// a wait for input), where the handler runs as ordinary code and may leave
// by throwing. With no run-time handler on the vector the signal takes its
// default course and ends the process.
//
// A SIGFPE raised by an instruction (which only undefined behaviour could
// bring about here) cannot be taken later: the process ends by it, after the
// terminal is put back.
#pragma once

#include <atomic>

#include "machine/vectors.h"

namespace morvalen::machine {

class DivideSignalRoute {
 public:
  // While this object lives, SIGFPE enters `vectors[0]`'s handler.
  explicit DivideSignalRoute(const VectorTable& vectors);
  ~DivideSignalRoute();
  DivideSignalRoute(const DivideSignalRoute&) = delete;
  DivideSignalRoute& operator=(const DivideSignalRoute&) = delete;

 private:
  const VectorTable* previousTable_;
};

// Set by the SIGFPE handler; taken by the next DOS service.
extern std::atomic<int> divideSignalWaiting;

// Enters vector 00h's handler for the SIGFPE that arrived.
void TakeWaitingDivideSignal();

// True when a SIGFPE arrived that no service has taken yet. Every service
// asks, so the question is a load where it is asked.
inline bool DivideSignalWaiting() {
  return divideSignalWaiting.load(std::memory_order_relaxed) != 0;
}
// Enters vector 00h's handler if a SIGFPE arrived since the last call.
inline void TakeDivideSignal() {
  if (DivideSignalWaiting()) TakeWaitingDivideSignal();
}

}  // namespace morvalen::machine
