// Termination: the files closed, the exit steps, the emulation's shutdown,
// vector 00h put back, DOS 4Ch. An error raised on the way (only closing a
// file can raise one) is reported, and the closing starts again; each pass
// meets fewer open files, since a file that fails to close is released first.
#include "frame/terminate.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/exit_codes.h"
#include "core/message_codes.h"
#include "core/runtime.h"
#include "core/vector_numbers.h"
#include "files/close_files.h"
#include "frame/emulation.h"
#include "frame/error_report.h"
#include "frame/exit_steps.h"

namespace morvalen {
namespace {

// What termination still has to do before the emulation's shutdown.
struct Ending {
  std::uint8_t exitCode;
  std::optional<ErrorCode> report;  // an error to report first
  bool closeFiles;
};

// The report of `code`; the exit code the run then ends with.
std::uint8_t Report(Runtime& rt, ErrorCode code) {
  WriteErrorReport(rt, code, rt.errors.errorSite);
  return ReportExitCode(code);
}

void CloseAndRunExitSteps(Runtime& rt, bool closeFiles) {
  if (closeFiles) CloseAllFiles(rt);
  if (rt.errors.currentErrorCode < message::kFirstStartUpFailure) {
    ExitSteps(rt);
  } else {
    RestoreVectorsAfterStartUpFailure(rt);
  }
}

// The one report-and-retry loop of a run's end: the pending report, then the
// files closed and the exit steps; an error raised on the way is reported
// next, and the closing starts again.
std::uint8_t ReportAndClose(Runtime& rt, Ending ending) {
  for (;;) {
    try {
      if (ending.report) ending.exitCode = Report(rt, *std::exchange(ending.report, std::nullopt));
      CloseAndRunExitSteps(rt, ending.closeFiles);
      return ending.exitCode;
    } catch (const RaisedError& raised) {
      ending.report = raised.code();
      ending.closeFiles = true;
    }
  }
}

[[noreturn]] void End(Runtime& rt, Ending ending) {
  std::uint8_t exitCode = ReportAndClose(rt, ending);
  ShutDownEmulation(rt);
  if (rt.frame.entryDivideVector) rt.dos().SetVector(vector::kDivide, *rt.frame.entryDivideVector);
  if (exitCode == kExitNormal && rt.dos().StdoutFailed()) exitCode = kExitOutputLost;
  ExitProcess(rt, exitCode);
}

}  // namespace

void EndProgram(Runtime& rt) {
  rt.errors.currentErrorCode = 0;
  Terminate(rt, kExitNormal);
}

void Terminate(Runtime& rt, std::uint8_t exitCode) {
  End(rt, Ending{exitCode, std::nullopt, true});
}

void ReportAndTerminate(Runtime& rt, ErrorCode code) {
  End(rt, Ending{kExitNormal, code, true});
}

void EndProcess(Runtime& rt, std::uint8_t exitCode) {
  End(rt, Ending{exitCode, std::nullopt, false});
}

void ExitProcess(Runtime& rt, std::uint8_t exitCode) {
  rt.dos().Exit(exitCode);
  std::abort();
}

}  // namespace morvalen
