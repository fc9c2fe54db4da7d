#include "frame/end_program.h"

#include "frame/exit_code.h"
#include "frame/runtime.h"
#include "frame/terminate.h"

namespace morvalen {

void EndProgram(Runtime& rt) {
  rt.errors.currentErrorCode = 0;
  Terminate(rt, kExitNormal);
}

}  // namespace morvalen
