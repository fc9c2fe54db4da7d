// Termination: the files closed, the exit steps, the emulation's shutdown,
// vector 00h put back, DOS 4Ch. An error raised on the way (only closing a
// file can raise one) is reported, and the closing starts again; each pass
// meets fewer open files, since a file that fails to close is released first.
#include "frame/terminate.h"

#include <cstdint>

#include "files/close_files.h"
#include "frame/emulation.h"
#include "frame/error_report.h"
#include "core/exit_codes.h"
#include "frame/exit_steps.h"
#include "frame/process_exit.h"
#include "core/raise_error.h"
#include "frame/run_guarded.h"
#include "core/runtime.h"

namespace morvalen {
namespace {

constexpr std::uint16_t kFirstStartUpFailure = 0x9800;
constexpr std::uint8_t kDivideVector = 0x00;

[[noreturn]] void EndFrom(Runtime& rt, std::uint8_t exitCode, bool closeFirst) {
  for (bool close = closeFirst;; close = true) {
    try {
      if (close) CloseAllFiles(rt);
      if (rt.errors.currentErrorCode < kFirstStartUpFailure) {
        ExitSteps(rt);
      } else {
        RestoreVectorsAfterStartUpFailure(rt);
      }
      break;
    } catch (const RaisedError& raised) {
      WriteErrorReport(rt, raised.code(), rt.errors.errorSite);
      exitCode = ReportExitCode(raised.code());
    }
  }
  ShutDownEmulation(rt);
  if (rt.frame.entryDivideVector) rt.dos().SetVector(kDivideVector, *rt.frame.entryDivideVector);
  if (exitCode == kExitNormal && rt.dos().StdoutFailed()) exitCode = kExitOutputLost;
  ExitProcess(rt, exitCode);
}

}  // namespace

void Terminate(Runtime& rt, std::uint8_t exitCode) {
  EndFrom(rt, exitCode, true);
}

void EndProcess(Runtime& rt, std::uint8_t exitCode) {
  EndFrom(rt, exitCode, false);
}

}  // namespace morvalen
