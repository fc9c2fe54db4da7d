// State of the error machinery: CurrentErrorCode, InputErrorTrap,
// CurrentProcedure and the call sites. (Filled in with the error report.)
#pragma once

namespace morvalen {

struct ErrorState {};

}  // namespace morvalen
