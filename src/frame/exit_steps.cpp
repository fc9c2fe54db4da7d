// The exit steps in their order. Each "put back" runs only for what start-up
// actually changed: a run that ends early (a fault report during start-up)
// leaves the rest as it found it.
#include "frame/exit_steps.h"

#include <cstdint>

#include "console/console_setup.h"
#include "files/close_files.h"
#include "frame/key_prompt.h"
#include "core/runtime.h"

namespace morvalen {
namespace {

constexpr std::uint8_t kDivideVector = 0x00;
constexpr std::uint8_t kOverflowVector = 0x04;
constexpr std::uint8_t kKeyboardVector = 0x09;
constexpr std::uint8_t kTimerTickVector = 0x1C;
constexpr std::uint8_t kCriticalVector = 0x24;
constexpr std::uint8_t kKeyboardCopyVector = 0xEF;
constexpr std::uint8_t kTimerCopyVector = 0xF0;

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
  PutBack(rt, kTimerTickVector, f.timerTickAt0512);
  rt.dos().SetVector(kKeyboardVector, rt.dos().GetVector(kKeyboardCopyVector));
  PutBack(rt, kKeyboardCopyVector, f.savedKeyboardCopyVector);
  PutBack(rt, kTimerCopyVector, f.savedTimerCopyVector);
}

}  // namespace

void ExitSteps(Runtime& rt) {
  FrameState& f = rt.frame;
  CloseAllFiles(rt);
  if (KeyPromptWanted(rt)) KeyPrompt(rt);
  if (f.consoleSetUp) RestoreConsoleScreen(rt);
  RestoreKeyboardAndTimerVectors(rt);
  if (f.savedBreakFlag) rt.dos().SetBreakFlag(*f.savedBreakFlag);
  PutBack(rt, kDivideVector, f.savedDivideVector);
  PutBack(rt, kOverflowVector, f.savedOverflowVector);
  PutBack(rt, kCriticalVector, f.savedCriticalVector);
}

void RestoreVectorsAfterStartUpFailure(Runtime& rt) {
  // The keyboard and timer copies are set before the failures that come
  // after the traps; leaving EFh and F0h changed after the process is gone
  // would leave the vector table other than it was found.
  RestoreKeyboardAndTimerVectors(rt);
  PutBack(rt, kOverflowVector, rt.frame.savedOverflowVector);
  PutBack(rt, kCriticalVector, rt.frame.savedCriticalVector);
}

}  // namespace morvalen
