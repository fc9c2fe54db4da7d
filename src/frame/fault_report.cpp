// The fault report: CR LF "run-time error ", then "R600n" and its line.
#include "frame/fault_report.h"

#include "core/exit_codes.h"
#include "core/messages.h"
#include "core/runtime.h"
#include "frame/frame_handlers.h"
#include "frame/terminate.h"

namespace morvalen {
namespace {

void WriteFaultReport(Runtime& rt, Fault fault) {
  WriteMessage(rt, message::kFaultHeading);
  // The enumerator's value is the offset from kFaultTexts: kIntegerDivideByZero selects
  // kFaultTexts + 3, so renumbering Fault would select other texts.
  WriteMessage(
      rt, static_cast<std::uint16_t>(message::kFaultTexts + static_cast<std::uint16_t>(fault)));
}

}  // namespace

void FaultReport(Runtime& rt, Fault fault) {
  WriteFaultReport(rt, fault);
  EndProcess(rt, kExitAbnormal);
}

void FaultReportAndExit(Runtime& rt, Fault fault) {
  WriteFaultReport(rt, fault);
  ExitProcess(rt, kExitAbnormal);
}

machine::InterruptVector DivideFaultVector(Runtime& rt) {
  // The handler holds rt by reference, so the Runtime must outlive every copy of this vector.
  return machine::InterruptVector{kRuntimeCodeSegment, kDivideFaultOffset,
                                  [&rt](const machine::CriticalError&) {
                                    FaultReport(rt, Fault::kIntegerDivideByZero);
                                    // Not reached, since FaultReport does not return; it gives the
                                    // lambda its return type.
                                    return machine::CriticalAction::kFail;
                                  }};
}

}  // namespace morvalen
