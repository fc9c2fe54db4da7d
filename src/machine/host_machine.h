// The machine of a real run: DOS services on the host, and the screen and
// keyboard of the terminal the program runs on (the terminal on standard
// output, else the controlling terminal when standard input is one). With
// no terminal at all the screen is kept in memory and no key ever comes
// (a key awaited is Ctrl-Break).
//
// The terminal is put back as it was found (its mode, the scroll region,
// the cursor's visibility, shape and place) when the process ends through
// DOS 4Ch, when the machine goes away, and on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <memory>

#include "machine/host_dos.h"
#include "machine/machine.h"

namespace morvalen::machine {

class TerminalKeyboard;
class TerminalVideo;

class HostMachine final : public Machine {
 public:
  HostMachine();
  ~HostMachine() override;
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  Dos& dos() override { return *dos_; }
  Video& video() override { return *video_; }
  Keyboard& keyboard() override { return *keyboard_; }
  BiosData& bios() override { return bios_; }

  HostDos& hostDos() { return *dos_; }

  // Puts the terminal back; safe to call more than once.
  void RestoreTerminal();

 private:
  int ownedTerminal_ = -1;  // /dev/tty, when opened for the screen
  std::unique_ptr<Video> video_;
  std::unique_ptr<Keyboard> keyboard_;
  TerminalVideo* terminalVideo_ = nullptr;
  TerminalKeyboard* terminalKeyboard_ = nullptr;
  std::unique_ptr<HostDos> dos_;
  BiosData bios_;
};

}  // namespace morvalen::machine
