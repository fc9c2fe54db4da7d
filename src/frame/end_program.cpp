/*
 * Clears the error code before terminating, so that ExitSteps skips its key prompt.
 */
#include "frame/end_program.h"

#include "core/exit_codes.h"
#include "core/runtime.h"
#include "frame/terminate.h"

namespace morvalen {

void EndProgram(Runtime& rt) {
  rt.errors.currentErrorCode = 0;
  Terminate(rt, kExitNormal);
}

}  // namespace morvalen
