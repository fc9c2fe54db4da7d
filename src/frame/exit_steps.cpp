// The exit steps in their order. Each "put back" runs only for what start-up
// actually changed: a run that ends early (a fault report during start-up)
// leaves the rest as it found it.
#include "frame/exit_steps.h"

#include <cstdint>

#include "console/console_setup.h"
#include "console/console_state.h"
#include "core/runtime.h"
#include "core/vector_numbers.h"
#include "files/close_files.h"
#include "frame/key_prompt.h"

namespace morvalen {
namespace {

void PutBack(Runtime& rt, std::uint8_t number,
             const std::optional<machine::InterruptVector>& saved) {
  if (saved) rt.dos().SetVector(number, *saved);
}

bool KeyPromptWanted(const Runtime& rt) {
  return rt.errors.currentErrorCode != 0 && !rt.console.StdinRedirected &&
         !rt.console.StdoutRedirected;
}

void RestoreKeyboardAndTimerVectors(Runtime& rt) {
  FrameState& f = rt.frame;
  if (!f.savedKeyboardCopyVector) return;
  // The timer line is masked on a PC while these change; the host has no
  // interrupt controller, so there is nothing to mask.
  PutBack(rt, vector::kTimerTick, f.timerTickAt0512);
  rt.dos().SetVector(vector::kKeyboard, rt.dos().GetVector(vector::kKeyboardCopy));
  PutBack(rt, vector::kKeyboardCopy, f.savedKeyboardCopyVector);
  PutBack(rt, vector::kTimerCopy, f.savedTimerCopyVector);
}

}  // namespace

void ExitSteps(Runtime& rt) {
  FrameState& f = rt.frame;
  CloseAllFiles(rt);
  if (KeyPromptWanted(rt)) KeyPrompt(rt);
  if (f.consoleSetUp) RestoreConsoleScreen(rt);
  RestoreKeyboardAndTimerVectors(rt);
  if (f.savedBreakFlag) rt.dos().SetBreakFlag(*f.savedBreakFlag);
  PutBack(rt, vector::kDivide, f.savedDivideVector);
  PutBack(rt, vector::kOverflow, f.savedOverflowVector);
  PutBack(rt, vector::kCriticalError, f.savedCriticalVector);
}

void RestoreVectorsAfterStartUpFailure(Runtime& rt) {
  // The keyboard and timer copies are set before the failures that come
  // after the traps; leaving EFh and F0h changed after the process is gone
  // would leave the vector table other than it was found.
  RestoreKeyboardAndTimerVectors(rt);
  PutBack(rt, vector::kOverflow, rt.frame.savedOverflowVector);
  PutBack(rt, vector::kCriticalError, rt.frame.savedCriticalVector);
}

}  // namespace morvalen
