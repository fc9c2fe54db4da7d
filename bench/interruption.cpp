/*
 * Records a stop request in one flag and lets ordinary code act on it later. The handler does
 * nothing but store the signal number; other code polls it or throws, and the process finally ends
 * by that same signal.
 */
#include "interruption.h"

#include <pthread.h>

#include <array>
#include <csignal>
#include <cstdlib>

namespace morvalen::bench {

namespace {

constexpr std::array kInterrupting = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t interruptSignal = 0;

void NoteSignal(int signal) {
  interruptSignal = signal;
}

sigset_t InterruptingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupting) sigaddset(&set, signal);
  return set;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : kInterrupting) sigaction(signal, &action, nullptr);
}

int InterruptSignal() {
  return interruptSignal;
}

void ThrowIfInterrupted() {
  if (interruptSignal != 0) throw Interrupted();
}

void EndByInterruptSignal() {
  int signal = interruptSignal;
  // The default action must be back and the signal unblocked before raise, or the handler would
  // run again or the signal stay pending. _Exit serves only if the process survives that; SIGINT,
  // 2, gives 130.
  std::signal(signal, SIG_DFL);
  sigset_t set = InterruptingSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

InterruptsBlocked::InterruptsBlocked() {
  sigset_t set = InterruptingSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

InterruptsBlocked::~InterruptsBlocked() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace morvalen::bench
