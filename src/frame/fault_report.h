// The low-level way out: faults that happen before or outside the ordinary
// error machinery (stack overflow at start-up, no floating-point emulation,
// a division by zero while the run-time traps are not in place).
#pragma once

#include <cstdint>

#include "machine/vectors.h"

namespace morvalen {

struct Runtime;

enum class Fault : std::uint8_t {
  kStackOverflow = 0,
  kFloatingPointNotLoaded = 2,
  kIntegerDivideByZero = 3,
};

// Writes "run-time error " and the fault's text, then ends the process with
// exit code 255 through the end of termination (exit steps without the key
// prompt, vectors put back).
[[noreturn]] void FaultReport(Runtime& rt, Fault fault);

// Writes the same report and ends the process at once with DOS 4Ch, with no
// further step: the fault of the memory layout, before anything was changed.
[[noreturn]] void FaultReportAndExit(Runtime& rt, Fault fault);

// The handler that start-up puts on vector 00h until the run-time traps are
// installed, and that the exit steps put back: FaultReport(3).
machine::InterruptVector DivideFaultVector(Runtime& rt);

}  // namespace morvalen
