// How the process meets signals while the machine serves a program.
//
// Every signal whose default ends the process (and that was not ignored when
// the program started) first writes out what the program has already output
// (the batch held for standard output, the screen's pending drawing), puts
// the terminal back, and then ends the process by that same signal, so the
// shell sees 128 + n. A stop (SIGTSTP, SIGTTIN, SIGTTOU) writes out and puts
// the terminal back, then stops; when the process goes on, the terminal gets
// the mode the program had (raw while a key was awaited) and the screen is
// drawn again. SIGXFSZ is ignored: a file size limit is then a short write.
//
// The handlers only write buffers that already exist and set terminal
// modes. Code that changes those buffers runs in a SignalSection; a signal
// that arrives meanwhile is acted on when the section ends.
#pragma once

namespace morvalen::machine {

// What the handlers act on. Each member runs inside a signal handler: it
// may only write out what it already holds and set the terminal's mode.
class SignalClient {
 public:
  // Writes the pending output.
  virtual void WriteOutNow() noexcept = 0;
  // Puts the terminal back as it was found.
  virtual void PutTerminalBackNow() noexcept = 0;
  // After a stop: gives the terminal the program's mode again, and has the
  // screen drawn again.
  virtual void ResumeTerminalNow() noexcept = 0;

 protected:
  ~SignalClient() = default;
};

// While this object lives the signals are handled as above, for `client`.
// Its end puts back the dispositions found.
class SignalHandling {
 public:
  explicit SignalHandling(SignalClient& client);
  ~SignalHandling();
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;

  // The process is about to end: the handlers stay, but act no more for the
  // client, so a signal from here on ends or stops the process as the
  // disposition found would (each handler puts it back first), without the
  // calls that putting back every disposition now would cost.
  void Detach() noexcept;
};

// A change to what the handlers read. Sections nest; a signal that arrives
// inside one is acted on when the outermost one ends.
class SignalSection {
 public:
  SignalSection() noexcept;
  ~SignalSection();
  SignalSection(const SignalSection&) = delete;
  SignalSection& operator=(const SignalSection&) = delete;
};

// A signal waits for the current section to end: a write interrupted by it
// is not tried again, so that the section ends.
bool SignalWaiting() noexcept;

// True once after the process was stopped and went on again.
bool TakeResumed() noexcept;

// Ends the process by `signal` the way the handlers do. For a fault of an
// instruction (`fault`) it returns instead, with the disposition found put
// back, so that the instruction faults again and that disposition acts.
void EndBySignal(int signal, bool fault) noexcept;

}  // namespace morvalen::machine
