// The machine of a real run: DOS services on the host, and the screen and
// keyboard of the terminal the program runs on (the terminal on standard
// output, else the controlling terminal when standard input is one). With
// no terminal at all the screen is kept in memory and no key ever comes
// (a key awaited is Ctrl-Break).
//
// When a trace is on (MORVALEN_TRACE), the DOS, screen and keyboard that the
// program sees trace their service calls; DOS's own console services use the
// screen and keyboard beneath. Before a key is
// awaited, what DOS holds back for standard output is written.
//
// The terminal is put back as found (its mode, the scroll region, the
// cursor's visibility, shape and place) when the process ends through DOS
// 4Ch and when the machine goes away. While the machine lives, signals are
// handled as host_signals.h says: one that ends the process writes out what
// the program has output and puts the terminal back first; a stop puts the
// terminal back, and going on brings back the program's mode and screen.
// A run that ended with an error report then writes one line on standard
// error: the host call that failed and the hints that fit. A run that
// Ctrl-C typed on the terminal broke ends by SIGINT.
#pragma once

#include <memory>
#include <optional>

#include "machine/disk/disk.h"
#include "machine/flushing_keyboard.h"
#include "machine/machine.h"
#include "machine/process/process.h"
#include "machine/trace/trace.h"

namespace morvalen::machine {

class SignalSafeVideo;
class TerminalKeyboard;
class TerminalVideo;

class HostMachine final : public Machine, private SignalClient {
 public:
  HostMachine();
  ~HostMachine() override;
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  Dos& dos() override { return *programDos_; }
  Video& video() override { return *programVideo_; }
  Keyboard& keyboard() override { return *programKeyboard_; }
  BiosData& bios() override { return bios_; }
  // Kept for the end of the process: once the terminal is back, one line
  // on standard error says what happened in the host's words.
  void NoteErrorReport(ErrorReportNote note) override {
    dos_->NoteFilesHeld();
    report_ = std::move(note);
  }
  // Ctrl-C typed on the terminal broke the run: once the terminal is back
  // and the run has ended, the process ends by SIGINT, as a shell expects of
  // a program interrupted from its terminal.
  void NoteConsoleBreak() override { interrupted_ = true; }

  HostDos& hostDos() { return *dos_; }

  // Puts the terminal back; safe to call more than once.
  void RestoreTerminal();

 private:
  void WriteOutNow() noexcept override;
  void PutTerminalBackNow() noexcept override;
  void ResumeTerminalNow() noexcept override;
  // After a signal broke into a wait for keys.
  void KeyWaitInterrupted();

  // First of all, before anything opens a descriptor.
  StandardPlaceholders placeholders_;
  std::unique_ptr<SignalHandling> signals_;
  int ownedTerminal_ = -1;  // /dev/tty, when opened for the screen
  std::unique_ptr<Video> video_;
  // The screen that every caller uses: on a terminal, the one that keeps
  // its drawing ready for the signal handlers.
  std::unique_ptr<SignalSafeVideo> safeVideo_;
  Video* screen_ = nullptr;
  std::unique_ptr<Keyboard> keyboard_;
  TerminalVideo* terminalVideo_ = nullptr;
  TerminalKeyboard* terminalKeyboard_ = nullptr;
  std::unique_ptr<HostDos> dos_;
  BiosData bios_;
  // In front of the screen and keyboard, for the program's own calls.
  std::unique_ptr<FlushingKeyboard> flushingKeyboard_;
  std::unique_ptr<TracingKeyboard> tracingKeyboard_;
  std::unique_ptr<TracingVideo> tracingVideo_;
  std::unique_ptr<TracingDos> tracingDos_;
  Dos* programDos_ = nullptr;
  Video* programVideo_ = nullptr;
  Keyboard* programKeyboard_ = nullptr;
  std::optional<ErrorReportNote> report_;
  bool interrupted_ = false;
};

}  // namespace morvalen::machine
