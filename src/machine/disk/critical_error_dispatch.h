// Entering the critical-error handler on vector 24h. The handler may leave
// by throwing, which abandons the DOS call that met the error.
#pragma once

#include <optional>
#include <string_view>

#include "machine/vectors.h"

namespace morvalen::machine {

// The action the handler returned, or none when no handler is installed on
// the vector (the DOS call then fails with error 83).
std::optional<CriticalAction> EnterCriticalHandler(const InterruptVector& vector,
                                                   const CriticalError& failure);

// A critical error on disk drive `drive` (0 = A) with `code`.
CriticalError DiskCriticalError(std::uint8_t code, std::uint8_t drive);
// The console's name as a critical error tells it.
inline constexpr std::string_view kConsoleDeviceName = "CON     ";

// A critical error on the character device `deviceName` (eight characters).
CriticalError DeviceCriticalError(std::uint8_t code, std::string_view deviceName);
// A critical error on the console device.
CriticalError ConsoleCriticalError(std::uint8_t code);

}  // namespace morvalen::machine
