// The platform beneath the run-time: DOS, the BIOS screen and keyboard, and
// the BIOS data bytes that start-up reads to identify the machine.
#pragma once

#include <cstdint>

#include "machine/dos.h"
#include "machine/error_report_note.h"
#include "machine/keyboard.h"
#include "machine/video.h"

namespace morvalen::machine {

struct BiosData {
  std::uint8_t modelByte = 0xFC;      // F000:FFFE
  std::uint8_t keyboardFlags = 0x10;  // 0040:0096, bit 4: enhanced keyboard
  std::uint16_t equipment = 0x0022;   // 0040:0010, bit 1: coprocessor
};

class Machine {
 public:
  virtual ~Machine() = default;
  virtual Dos& dos() = 0;
  virtual Video& video() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual BiosData& bios() = 0;

  // The run-time has written an error report. A machine on a host may say
  // more about it in the host's words when the process ends.
  virtual void NoteErrorReport(ErrorReportNote note) { static_cast<void>(note); }

  // The user broke the run with Ctrl-C typed at the console keyboard. A
  // machine on a host whose interrupt key ends a process ends it that way
  // once the run is over, so that whatever started the program knows.
  virtual void NoteConsoleBreak() {}
};

}  // namespace morvalen::machine
