// Raising a run-time error (the report comes with the error machinery).
#include "frame/raise_error.h"

#include "frame/runtime.h"

namespace morvalen {

void RaiseError(Runtime& /*rt*/, ErrorCode code) { throw RaisedError(code, false); }

}  // namespace morvalen
