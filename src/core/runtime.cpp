// Ending the run through the ending the frame installed.
#include "core/runtime.h"

#include <cstdlib>

namespace morvalen {

void EndRun(Runtime& rt, std::uint8_t exitCode) {
  rt.endRun(rt, exitCode);
  std::abort();
}

}  // namespace morvalen
