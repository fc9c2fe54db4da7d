// The ErrorReport: the lines a run-time error writes to standard output
// before the run ends.
#pragma once

#include <cstdint>

#include "frame/error_state.h"

namespace morvalen {

struct Runtime;

// Writes, one byte at a time through DOS 06h: CR LF, the message of `code`,
// and for a code below 9800h the location (" in " only below 9400h, then
// "module ", the module name, " at address ", SSSS:OOOO in upper-case hex),
// then CR LF. The machine is then told of the report (NoteErrorReport).
void WriteErrorReport(Runtime& rt, std::uint16_t code, CallSite site);

}  // namespace morvalen
