// What the machine is told of an error report: the error, the path of the
// last file operation and the files still open, which stay on the disk.
#pragma once

#include <cstdint>

#include "machine/error_report_note.h"

namespace morvalen {

struct Runtime;

machine::ErrorReportNote ReportNote(const Runtime& rt, std::uint16_t code);

}  // namespace morvalen
