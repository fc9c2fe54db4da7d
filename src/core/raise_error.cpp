// Raising a run-time error.
#include "core/raise_error.h"

#include "core/runtime.h"

namespace morvalen {

void RaiseError(Runtime& rt, ErrorCode code) {
  ErrorState& errors = rt.errors;
  // The console input converting a typed item takes the error back itself:
  // no report, no change to the run's state.
  if (errors.inputErrorTrap) throw RaisedError(code, true);
  // The place reported is the current procedure's call of the outermost
  // operation in progress: the site it set right before that call.
  errors.errorSite = errors.SiteOf(errors.currentProcedure);
  errors.currentErrorCode = code;
  // Abandon what was in progress: the unwind releases the temporary texts
  // and resets an unfinished console input; the top level (RunGuarded)
  // writes the report and terminates.
  throw RaisedError(code, false);
}

}  // namespace morvalen
