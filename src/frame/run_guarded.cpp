// The top level of a run: report and terminate.
#include "frame/run_guarded.h"

#include "core/raise_error.h"
#include "frame/terminate.h"

namespace morvalen {

void RunGuarded(Runtime& rt, const std::function<void()>& procedure) {
  ErrorCode code = 0;
  try {
    procedure();
    return;
  } catch (const RaisedError& error) {
    code = error.code();
  }
  ReportAndTerminate(rt, code);
}

}  // namespace morvalen
