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

// The call-site slot of the procedure that is current when it is made, for
// that procedure's own body. The procedure stays current while its body
// runs: a procedure it calls makes itself current only until it returns or
// unwinds (ProcedureScope). So setting a site through the slot is the same
// as SetCallSite, without finding the current procedure's slot each time.
class CallSiteSlot {
 public:
  explicit CallSiteSlot(Runtime& rt) : site_(rt.errors.SiteOf(rt.errors.currentProcedure)) {}
  CallSiteSlot(const CallSiteSlot&) = delete;
  CallSiteSlot& operator=(const CallSiteSlot&) = delete;

  void Set(CallSite site) { site_ = site; }

 private:
  CallSite& site_;
};

}  // namespace morvalen
