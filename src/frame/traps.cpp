// The division and overflow traps.
#include "frame/traps.h"

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"

namespace morvalen {

// The host does not say which instruction trapped, so the place reported is
// the current procedure's last call site, as for any other error.

void DivisionTrap(Runtime& rt) {
  RaiseError(rt, error::kDivisionByZero);
}

void OverflowTrap(Runtime& rt) {
  RaiseError(rt,
             rt.errors.operationsInProgress > 0 ? error::kIllegalFunctionCall : error::kOverflow);
}

machine::InterruptVector DivisionTrapVector(Runtime& rt) {
  return {kRuntimeCodeSegment, kDivisionTrapOffset,
          [&rt](const machine::CriticalError&) -> machine::CriticalAction { DivisionTrap(rt); }};
}

machine::InterruptVector OverflowTrapVector(Runtime& rt) {
  return {kRuntimeCodeSegment, kOverflowTrapOffset,
          [&rt](const machine::CriticalError&) -> machine::CriticalAction { OverflowTrap(rt); }};
}

}  // namespace morvalen
