#include "machine/divide_signal.h"

#include <signal.h>

namespace morvalen::machine {
namespace {

// The one vector table that SIGFPE reaches: a signal handler has no other
// way to find it.
const VectorTable* routedTable = nullptr;
struct sigaction previousAction {};

void OnDivideSignal(int) {
  const VectorTable* table = routedTable;
  if (table != nullptr && (*table)[0].handler) {
    const InterruptHandler handler = (*table)[0].handler;
    handler(CriticalError{});
  }
  ::signal(SIGFPE, SIG_DFL);
  ::raise(SIGFPE);
}

}  // namespace

DivideSignalRoute::DivideSignalRoute(const VectorTable& vectors) : previousTable_(routedTable) {
  if (routedTable == nullptr) {
    struct sigaction action {};
    action.sa_handler = OnDivideSignal;
    sigemptyset(&action.sa_mask);
    // The handler leaves by throwing: do not keep SIGFPE blocked after it.
    action.sa_flags = SA_NODEFER;
    ::sigaction(SIGFPE, &action, &previousAction);
  }
  routedTable = &vectors;
}

DivideSignalRoute::~DivideSignalRoute() {
  routedTable = previousTable_;
  if (routedTable == nullptr) ::sigaction(SIGFPE, &previousAction, nullptr);
}

}  // namespace morvalen::machine
