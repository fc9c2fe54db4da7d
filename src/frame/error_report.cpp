// The error report, byte for byte.
#include "frame/error_report.h"

#include "frame/messages.h"
#include "frame/module_header.h"
#include "frame/report_note.h"
#include "frame/runtime.h"

namespace morvalen {
namespace {

constexpr std::uint16_t kInMessage = 0x8008;
constexpr std::uint16_t kModuleMessage = 0x800B;
constexpr std::uint16_t kAtAddressMessage = 0x800C;
// Codes from here on are reported without " in ", and from 9800h (start-up
// failures) without any location.
constexpr std::uint16_t kFirstWithoutIn = 0x9400;
constexpr std::uint16_t kFirstWithoutLocation = 0x9800;

void WriteLineEnd(machine::Dos& dos) {
  dos.DirectOutput('\r');
  dos.DirectOutput('\n');
}

// Four hexadecimal digits, most significant first, leading zeros kept.
void WriteHex4(machine::Dos& dos, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    dos.DirectOutput(static_cast<std::uint8_t>(kDigits[(value >> shift) & 0xF]));
  }
}

}  // namespace

void WriteErrorReport(Runtime& rt, std::uint16_t code, CallSite site) {
  machine::Dos& dos = rt.dos();
  WriteLineEnd(dos);
  WriteMessage(rt, code);
  if (code < kFirstWithoutLocation) {
    if (code < kFirstWithoutIn) WriteMessage(rt, kInMessage);
    // The line part needs a line-number table; this module has none.
    static_assert(kModuleHeader[kLineTableOffset] == 0 && kModuleHeader[kLineTableOffset + 1] == 0);
    WriteMessage(rt, kModuleMessage);
    // The program has one module, so the header at the start of the call
    // site's segment is always the program's own.
    for (std::uint8_t byte : ModuleName()) dos.DirectOutput(byte);
    WriteMessage(rt, kAtAddressMessage);
    WriteHex4(dos, site.segment);
    dos.DirectOutput(':');
    WriteHex4(dos, site.offset);
  }
  WriteLineEnd(dos);
  rt.machine.NoteErrorReport(ReportNote(rt, code));
}

}  // namespace morvalen
