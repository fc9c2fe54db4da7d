#include "machine/process/host_signals.h"

#include <signal.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace morvalen::machine {
namespace {

// A handler can reach only what lives outside any object.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<SignalClient*> client{nullptr};
std::atomic<int> sectionDepth{0};
std::atomic<int> waitingSignal{0};  // arrived inside a section
std::atomic<int> ending{0};         // the process is ending by a signal
std::atomic<int> resumed{0};

// The signals the program handles, with what was found for each.
struct Found {
  int signal = 0;
  struct sigaction action {};
};
std::array<Found, 64> found{};
std::size_t foundCount = 0;
bool foundSizeLimit = false;
struct sigaction sizeLimitAction {};

// The signals whose default ends the process, but SIGPIPE (the machine
// ignores it) and SIGFPE (the division trap takes it).
constexpr int kEnding[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool IsStop(int signal) {
  return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// Raised by the instruction that was running, not sent.
bool IsFault(int signal, const siginfo_t* info) {
  const bool faultKind =
      signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGTRAP;
  return faultKind && info != nullptr && info->si_code > 0;
}

void PutBackFound() noexcept {
  for (std::size_t i = 0; i < foundCount; ++i)
    ::sigaction(found[i].signal, &found[i].action, nullptr);
}

void Unblock(int signal, sigset_t* before) noexcept {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, before);
}

void StopNow(int signal) noexcept {
  if (SignalClient* c = client.load()) {
    c->WriteOutNow();
    c->PutTerminalBackNow();
  }
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  ::sigemptyset(&stop.sa_mask);
  ::sigaction(signal, &stop, &ours);
  sigset_t before;
  Unblock(signal, &before);
  ::raise(signal);  // the process stops here until it is continued
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(signal, &ours, nullptr);
  if (SignalClient* c = client.load()) c->ResumeTerminalNow();
  resumed.store(1);
}

void ActOn(int signal) noexcept {
  if (IsStop(signal)) {
    StopNow(signal);
  } else {
    EndBySignal(signal, false);
  }
}

extern "C" void OnEndingSignal(int signal, siginfo_t* info, void*) {
  const bool fault = IsFault(signal, info);
  // An abort comes from the code that was running: it cannot wait.
  if (!fault && signal != SIGABRT && sectionDepth.load() > 0 && ending.load() == 0) {
    waitingSignal.store(signal);
    return;
  }
  EndBySignal(signal, fault);
}

extern "C" void OnStopSignal(int signal) {
  if (ending.load() != 0) return;
  if (sectionDepth.load() > 0) {
    waitingSignal.store(signal);
    return;
  }
  StopNow(signal);
}

// Installs `action` for `signal` unless the signal was ignored when the
// program started (a background job, nohup): an ignored signal stays so.
// One call sets the action and tells what was there; an ignored signal gets
// its disposition back at once. The caller blocks the signals meanwhile, and
// putting SIG_IGN back discards one that came in between, as ignoring it
// would have.
void Install(int signal, const struct sigaction& action) {
  if (foundCount == found.size()) return;
  struct sigaction before {};
  if (::sigaction(signal, &action, &before) != 0) return;
  if (before.sa_handler == SIG_IGN) {
    ::sigaction(signal, &before, nullptr);
    return;
  }
  found[foundCount++] = Found{signal, before};
}

struct sigaction EndingAction() {
  // No SA_RESTART: a blocked write or wait comes back, so a signal that
  // waits for a section does not wait for ever. SA_NODEFER: the same signal
  // again while the first is being acted on ends the process at once.
  struct sigaction action {};
  action.sa_sigaction = OnEndingSignal;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  ::sigemptyset(&action.sa_mask);
  return action;
}

struct sigaction StopAction() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  ::sigemptyset(&action.sa_mask);
  for (int stop : kStops) ::sigaddset(&action.sa_mask, stop);
  return action;
}

}  // namespace

SignalHandling::SignalHandling(SignalClient& handled) {
  client.store(&handled);
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  const struct sigaction endingAction = EndingAction();
  for (int signal : kEnding) Install(signal, endingAction);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, endingAction);
  const struct sigaction stop = StopAction();
  for (int signal : kStops) Install(signal, stop);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  foundSizeLimit = ::sigaction(SIGXFSZ, &ignore, &sizeLimitAction) == 0;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

SignalHandling::~SignalHandling() {
  PutBackFound();
  foundCount = 0;
  if (foundSizeLimit) ::sigaction(SIGXFSZ, &sizeLimitAction, nullptr);
  foundSizeLimit = false;
  client.store(nullptr);
}

void SignalHandling::Detach() noexcept {
  client.store(nullptr);
}

SignalSection::SignalSection() noexcept {
  sectionDepth.fetch_add(1);
}

SignalSection::~SignalSection() {
  if (sectionDepth.fetch_sub(1) != 1) return;
  const int signal = waitingSignal.exchange(0);
  if (signal != 0) ActOn(signal);
}

bool SignalWaiting() noexcept {
  return waitingSignal.load() != 0;
}

bool TakeResumed() noexcept {
  return resumed.exchange(0) != 0;
}

void EndBySignal(int signal, bool fault) noexcept {
  SignalClient* c = client.load();
  if (ending.exchange(1) == 0) {
    // Output is written only from a consistent state: not from inside a
    // section (an abort or a fault there).
    if (c != nullptr && sectionDepth.load() == 0) c->WriteOutNow();
  }
  if (c != nullptr) c->PutTerminalBackNow();
  PutBackFound();
  if (fault) return;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  ::sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  Unblock(signal, nullptr);
  ::raise(signal);
}

}  // namespace morvalen::machine
