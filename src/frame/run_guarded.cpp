// The top level of a run: report and terminate.
#include "frame/run_guarded.h"

#include "frame/error_report.h"
#include "core/runtime.h"
#include "frame/terminate.h"

namespace morvalen {

std::uint8_t ReportExitCode(ErrorCode code) {
  if (code >= 1 && code <= 255) return static_cast<std::uint8_t>(code);
  return 255;
}

void RunGuarded(Runtime& rt, const std::function<void()>& procedure) {
  ErrorCode code = 0;
  try {
    procedure();
    return;
  } catch (const RaisedError& error) {
    code = error.code();
  }
  // Terminate does not return; the loop goes round only when closing the
  // files raised another error. Each pass meets fewer open files, so it ends.
  for (;;) {
    try {
      WriteErrorReport(rt, code, rt.errors.errorSite);
      Terminate(rt, ReportExitCode(code));
    } catch (const RaisedError& error) {
      code = error.code();
    }
  }
}

}  // namespace morvalen
