// Everything HostDos needs to know about the process it serves: the
// environment, the drives, the standard handles, the console, the trace and
// what ending the process does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/paths/paths.h"
#include "machine/video.h"

namespace morvalen::machine {

// How a standard DOS handle reaches the host.
struct StandardHandle {
  int fd = -1;           // the host descriptor behind the handle
  bool console = false;  // the handle is the console device (CON)
};

struct HostDosConfig {
  // NAME=value entries of the environment block, in order.
  std::vector<std::string> environment;
  // The host directory of each drive (0 = A); a drive without one does not
  // exist.
  std::array<std::optional<std::string>, kDriveCount> drives;
  std::string workingDirectory = "/";  // absolute host path
  std::uint8_t currentDrive = 2;       // C:
  DosVersion version{5, 0};
  StandardHandle input{0, false};   // DOS handle 0
  StandardHandle output{1, false};  // DOS handle 1
  // The console's screen and keyboard (either may be null when there is
  // none): output to a console handle goes to Video::Teletype, console input
  // takes keys from Keyboard::Take.
  Video* video = nullptr;
  Keyboard* keyboard = nullptr;
  // The trace file (MORVALEN_TRACE); empty for none. `traceInMemory` keeps
  // the lines in memory instead (for tests).
  std::string traceFile;
  bool traceInMemory = false;
  // Runs last when the process ends (4Ch), after handle-1 output has been
  // written and the screen put back; it must not return. Empty: _exit.
  std::function<void(std::uint8_t code)> exit;
  // The segment of the program's memory block (4Ah).
  std::uint16_t programSegment = 0x0800;
  // How the machine learns of changes to the directories it relies on.
  ChangeNotice changeNotice = ChangeNotice::kWatch;
  // Route the host's SIGFPE to the handler on vector 00h.
  bool routeDivideSignal = false;
};

// The configuration of the real process: its environment, C: on "/" unless
// MORVALEN_DRIVE_C says otherwise, the other MORVALEN_DRIVE_<L> mounts, the
// working directory, MORVALEN_DOS_VERSION, MORVALEN_TRACE, and the standard
// handles on fds 0 and 1, each the console when it is a terminal (as the
// caller found them: `inputTerminal`, `outputTerminal`).
HostDosConfig ConfigFromProcess(Video* video, Keyboard* keyboard, bool inputTerminal,
                                bool outputTerminal);

// "M.m" as a DOS version: "3.3" is 3.30, "2.1" is 2.10, "2.01" is 2.01.
std::optional<DosVersion> ParseDosVersion(std::string_view text);

}  // namespace morvalen::machine
