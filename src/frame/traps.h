// The processor traps that start-up installs: the division trap on vector
// 00h (the host's SIGFPE enters it through the machine) and the overflow trap
// on vector 04h. Both raise a run-time error and never return into the
// interrupted code.
#pragma once

#include <cstdint>

#include "core/vector_numbers.h"
#include "machine/vectors.h"

namespace morvalen {

struct Runtime;

// Where the trap handlers live in the run-time's code segment
// (kRuntimeCodeSegment).
inline constexpr std::uint16_t kDivisionTrapOffset = 0x0142;
inline constexpr std::uint16_t kOverflowTrapOffset = 0x0157;

// Error 11 "Division by zero".
[[noreturn]] void DivisionTrap(Runtime& rt);

// Error 6 "Overflow" when the program's own code trapped, error 5 "Illegal
// function call" when a run-time operation was in progress.
[[noreturn]] void OverflowTrap(Runtime& rt);

// The vectors to install on 00h and 04h.
machine::InterruptVector DivisionTrapVector(Runtime& rt);
machine::InterruptVector OverflowTrapVector(Runtime& rt);

}  // namespace morvalen
