// The critical-error handler (interrupt 24h). DOS enters it when a device
// fails in the middle of a call; apart from a failure while it is itself
// resetting the disks, it never returns to DOS: it finishes what was being
// closed and raises the error that matches the failure, which abandons the
// interrupted call.
#pragma once

#include <cstdint>

#include "core/raise_error.h"
#include "core/vector_numbers.h"
#include "machine/vectors.h"

namespace morvalen {

struct Runtime;

// Where the handler lives in the run-time's code.
inline constexpr std::uint16_t kCriticalErrorHandlerOffset = 0x0171;

// The run-time error for a critical error: `sharingViolation` when DOS's
// extended error was a sharing or lock violation.
ErrorCode CriticalErrorCode(const machine::CriticalError& failure, bool sharingViolation);

// The handler itself. Returns only with "ignore" for a failure met while it
// resets the disks; raises otherwise.
machine::CriticalAction CriticalErrorHandler(Runtime& rt, const machine::CriticalError& failure);

// The vector that start-up installs on 24h.
machine::InterruptVector CriticalErrorVector(Runtime& rt);

}  // namespace morvalen
