#include "machine/critical_error_dispatch.h"

namespace morvalen::machine {

std::optional<CriticalAction> EnterCriticalHandler(const InterruptVector& vector,
                                                   const CriticalError& failure) {
  if (!vector.handler) return std::nullopt;
  // Copy the handler: it may set vectors (and so replace itself) while it
  // runs.
  const InterruptHandler handler = vector.handler;
  return handler(failure);
}

CriticalError DiskCriticalError(std::uint8_t code, std::uint8_t drive) {
  return CriticalError{code, true, drive, {}};
}

CriticalError ConsoleCriticalError(std::uint8_t code) {
  return CriticalError{code, false, 0, "CON     "};
}

}  // namespace morvalen::machine
