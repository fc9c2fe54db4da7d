// DOS 4Ch: the end of the process with an exit code.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/runtime.h"

namespace morvalen {

// Ends the process through DOS. The machine's exit does not come back; if it
// ever did, stopping here is the only safe thing left.
[[noreturn]] inline void ExitProcess(Runtime& rt, std::uint8_t exitCode) {
  rt.dos().Exit(exitCode);
  std::abort();
}

}  // namespace morvalen
