// Termination (the full exit steps come with start-up and termination).
#include "frame/terminate.h"

#include "frame/runtime.h"

namespace morvalen {

void Terminate(Runtime& rt, std::uint8_t exitCode) { rt.dos().Exit(exitCode); }

}  // namespace morvalen
