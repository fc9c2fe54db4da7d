// The error report, byte for byte.
#include "frame/error_report.h"

#include "core/messages.h"
#include "core/runtime.h"
#include "frame/module_header.h"
#include "frame/report_note.h"

namespace morvalen {
namespace {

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
  WriteLineEnd(rt);
  WriteMessage(rt, code);
  // A start-up failure is reported without any location.
  if (code < message::kFirstStartUpFailure) {
    if (code < message::kFirstWithoutIn) WriteMessage(rt, message::kIn);
    // The line part needs a line-number table; this module has none.
    static_assert(kModuleHeader[kLineTableOffset] == 0 && kModuleHeader[kLineTableOffset + 1] == 0);
    WriteMessage(rt, message::kModule);
    // The program has one module, so the header at the start of the call
    // site's segment is always the program's own.
    for (std::uint8_t byte : ModuleName()) dos.DirectOutput(byte);
    WriteMessage(rt, message::kAtAddress);
    WriteHex4(dos, site.segment);
    dos.DirectOutput(':');
    WriteHex4(dos, site.offset);
  }
  WriteLineEnd(rt);
  rt.machine.NoteErrorReport(ReportNote(rt, code));
}

}  // namespace morvalen
