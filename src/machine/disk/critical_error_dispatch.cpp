#include "machine/disk/critical_error_dispatch.h"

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

CriticalError DeviceCriticalError(std::uint8_t code, std::string_view deviceName) {
  return CriticalError{code, false, 0, std::string(deviceName)};
}

CriticalError ConsoleCriticalError(std::uint8_t code) {
  return DeviceCriticalError(code, kConsoleDeviceName);
}

}  // namespace morvalen::machine
