/*
 * Collects the error code and the file paths held at that moment, for WriteErrorReport to hand to
 * the machine.
 */
#include "frame/report_note.h"

#include <string>

#include "core/runtime.h"
#include "files/file_table.h"
#include "files/path_buffer.h"

namespace morvalen {

machine::ErrorReportNote ReportNote(const Runtime& rt, std::uint16_t code) {
  machine::ErrorReportNote note;
  note.code = code;
  // Copied out, because the next NormalizePath writes over pathBuffer.
  note.lastPath = std::string(PathIn(rt.files.pathBuffer));
  for (const FileEntry& entry : rt.files.entries) note.openPaths.emplace_back(entry.path());
  note.releasedPath = rt.files.releasedPath;
  return note;
}

}  // namespace morvalen
