#include "machine/process/divide_signal.h"

#include <signal.h>

#include <atomic>

#include "machine/process/host_signals.h"

namespace morvalen::machine {
namespace {

// The one vector table that SIGFPE reaches: a signal handler has no other
// way to find it.
const VectorTable* routedTable = nullptr;
struct sigaction previousAction {};
extern "C" void OnDivideSignal(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code > 0) {
    // Raised by an instruction: returning would run it again.
    EndBySignal(signal, true);
    ::signal(SIGFPE, SIG_DFL);
    return;
  }
  divideSignalWaiting.store(1);
}

}  // namespace

std::atomic<int> divideSignalWaiting{0};

DivideSignalRoute::DivideSignalRoute(const VectorTable& vectors) : previousTable_(routedTable) {
  if (routedTable == nullptr) {
    struct sigaction action {};
    action.sa_sigaction = OnDivideSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, &previousAction);
  }
  routedTable = &vectors;
}

DivideSignalRoute::~DivideSignalRoute() {
  routedTable = previousTable_;
  if (routedTable == nullptr) {
    ::sigaction(SIGFPE, &previousAction, nullptr);
    divideSignalWaiting.store(0);
  }
}

void TakeWaitingDivideSignal() {
  divideSignalWaiting.store(0);
  const VectorTable* table = routedTable;
  if (table != nullptr && (*table)[0].handler) {
    const InterruptHandler handler = (*table)[0].handler;
    handler(CriticalError{});
  }
  // The handler came back, or there is none: the signal's default course.
  EndBySignal(SIGFPE, false);
}

}  // namespace morvalen::machine
