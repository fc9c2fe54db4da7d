// The interrupt vector table: 256 far addresses, read and written through DOS
// functions 35h and 25h. A vector that the run-time points at one of its own
// handlers carries that handler, so the machine can enter it: vector 24h when
// a DOS call meets a critical error, vector 00h when the host raises SIGFPE.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace morvalen::machine {

// What the machine tells the critical-error handler (interrupt 24h).
struct CriticalError {
  std::uint8_t code = 0;   // low byte of DI: 0 write-protected, 2 not ready, ...
  bool onDisk = true;      // AH bit 7 clear: a disk drive failed
  std::uint8_t drive = 0;  // 0 = A, for a disk
  std::string deviceName;  // eight characters, for a character device
};

// Action codes a critical-error handler returns to DOS.
enum class CriticalAction : std::uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

// A handler entered through a vector. For 24h the argument describes the
// failure and the result is the action; other vectors get an empty argument
// and their result is ignored. A handler may also leave by throwing, which
// abandons the interrupted DOS call.
using InterruptHandler = std::function<CriticalAction(const CriticalError&)>;

struct InterruptVector {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  InterruptHandler handler;  // empty for addresses outside the run-time

  bool SameAddress(const InterruptVector& other) const {
    return segment == other.segment && offset == other.offset;
  }
};

using VectorTable = std::array<InterruptVector, 256>;

}  // namespace morvalen::machine
