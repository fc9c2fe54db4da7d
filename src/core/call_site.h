// Setting the call site: a program procedure calls SetCallSite right before
// each call of a run-time operation, with the fixed site of that call, so an
// error raised anywhere inside the operation is reported at that place.
#pragma once

#include "core/error_state.h"
#include "core/runtime.h"

namespace morvalen {

inline void SetCallSite(Runtime& rt, CallSite site) {
  rt.errors.SiteOf(rt.errors.currentProcedure) = site;
}

}  // namespace morvalen
