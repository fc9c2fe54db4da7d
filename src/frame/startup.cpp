// Start-up, step by step in its order: the DOS version, the memory layout,
// the program's variables, the vectors, the floating-point emulation, the
// machine and the console, the text space, the far memory, the redirection
// of the standard handles, the break-checking setting, the stack, and the
// entry into the main procedure.
#include "frame/startup.h"

#include <cstdint>

#include "console/console_setup.h"
#include "console/console_state.h"
#include "core/error_numbers.h"
#include "core/exit_codes.h"
#include "core/message_codes.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_value.h"
#include "core/vector_numbers.h"
#include "files/critical_error_handler.h"
#include "frame/emulation.h"
#include "frame/fault_report.h"
#include "frame/memory_layout.h"
#include "frame/run_guarded.h"
#include "frame/terminate.h"
#include "frame/traps.h"

namespace morvalen {
namespace {

using machine::DosError;

constexpr std::uint16_t kLargestRequest = 0xFFFF;
constexpr std::uint16_t kSegmentParagraphs = kSegmentBytes / kParagraphBytes;
constexpr std::uint32_t kStackCheckMargin = 129;
constexpr std::uint32_t kStackCheckExtra = 10;

// A whole segment leaves exactly the near data area for texts and files.
static_assert(LayOutDataSegment(kInitialisedDataBytes, kSegmentParagraphs).FreeBytes() ==
              kNearDataCapacity);

constexpr std::uint16_t kDeviceIsChar = machine::kDeviceIsChar;
constexpr std::uint16_t kConsoleBits = machine::kDeviceConsoleIn | machine::kDeviceConsoleOut;

// Step 2: the data segment after the code, and the program's block cut back
// so that it ends with the segment.
void LayOutMemory(Runtime& rt) {
  std::uint16_t dataParagraphs = kSegmentParagraphs;
  const auto cut = rt.dos().ResizeBlock(kParagraphsBeforeData + kSegmentParagraphs);
  if (!cut && cut.error == DosError::kNotEnoughMemory) {
    // Less memory than a whole segment: the segment ends where it ends.
    const std::uint16_t largest = cut.value.largest;
    dataParagraphs = largest > kParagraphsBeforeData
                         ? static_cast<std::uint16_t>(largest - kParagraphsBeforeData)
                         : 0;
  }
  const DataSegmentLayout layout = LayOutDataSegment(kInitialisedDataBytes, dataParagraphs);
  if (layout.stackTop > kSegmentBytes) FaultReportAndExit(rt, Fault::kStackOverflow);
  rt.frame.stackTop = layout.stackTop;
  rt.frame.segmentEnd = layout.segmentEnd;
}

// Step 6.
void ReadVersionAndGuardDivision(Runtime& rt) {
  const machine::DosVersion version = rt.dos().Version();
  rt.frame.dosMajorVersion = version.major;
  rt.frame.dosMinorVersion = version.minor;
  rt.frame.entryDivideVector = rt.dos().GetVector(vector::kDivide);
  rt.dos().SetVector(vector::kDivide, DivideFaultVector(rt));
}

// Step 8.
void CheckVersion(Runtime& rt) {
  const unsigned version = rt.frame.dosMajorVersion * 256U + rt.frame.dosMinorVersion;
  if (version < 0x020A) RaiseError(rt, message::kRequiresDos210);
}

// Step 9.
void InstallTraps(Runtime& rt) {
  FrameState& f = rt.frame;
  f.savedDivideVector = rt.dos().GetVector(vector::kDivide);
  f.savedOverflowVector = rt.dos().GetVector(vector::kOverflow);
  f.savedCriticalVector = rt.dos().GetVector(vector::kCriticalError);
  rt.dos().SetVector(vector::kDivide, DivisionTrapVector(rt));
  rt.dos().SetVector(vector::kOverflow, OverflowTrapVector(rt));
  rt.dos().SetVector(vector::kCriticalError, CriticalErrorVector(rt));
}

// The machine's identification from the BIOS data: the model byte, the
// enhanced keyboard (looked at only on the models that have its flag), the
// equipment list.
void IdentifyMachine(Runtime& rt) {
  FrameState& f = rt.frame;
  const machine::BiosData& bios = rt.machine.bios();
  f.modelByte = bios.modelByte;
  if (f.modelByte <= 0xFC || f.modelByte == 0xFE) {
    f.enhancedKeyboard = (bios.keyboardFlags & 0x10) != 0;
  }
  f.equipment = bios.equipment;
}

// The keyboard and timer vectors copied to EFh and F0h (their old values
// saved), and 1Ch kept as found. On a model FCh the second interrupt line is
// enabled at the controller first; the host has no interrupt controller, so
// there is nothing to enable.
void CopyKeyboardAndTimerVectors(Runtime& rt) {
  FrameState& f = rt.frame;
  f.savedKeyboardCopyVector = rt.dos().GetVector(vector::kKeyboardCopy);
  f.savedTimerCopyVector = rt.dos().GetVector(vector::kTimerCopy);
  rt.dos().SetVector(vector::kKeyboardCopy, rt.dos().GetVector(vector::kKeyboard));
  rt.dos().SetVector(vector::kTimerCopy, rt.dos().GetVector(vector::kTimer));
  f.timerTickAt0512 = rt.dos().GetVector(vector::kTimerTick);
}

// Step 10: the machine, the console, the keyboard and timer vectors.
void PrepareMachine(Runtime& rt) {
  IdentifyMachine(rt);
  SetUpConsole(rt);
  rt.frame.consoleSetUp = true;
  CopyKeyboardAndTimerVectors(rt);
}

// Step 11.
void SetUpNearData(Runtime& rt) {
  const DataSegmentLayout layout{rt.frame.stackTop, rt.frame.segmentEnd};
  if (!layout.HasFreeSpace()) RaiseError(rt, message::kStartUpOutOfMemory);
  rt.nearData = NearData(layout.FreeBytes());
}

[[noreturn]] void RaiseMemoryError(Runtime& rt, DosError error) {
  const bool arena = error == DosError::kNotEnoughMemory || error == DosError::kArenaTrashed;
  RaiseError(rt, arena ? message::kArenaError : message::kFarHeapCorrupt);
}

// Step 12: the block grown to the largest size DOS allows.
void ClaimFarMemory(Runtime& rt) {
  const auto probe = rt.dos().ResizeBlock(kLargestRequest);
  if (probe || probe.error == DosError::kArenaTrashed) RaiseError(rt, message::kArenaError);
  if (probe.error != DosError::kNotEnoughMemory) RaiseError(rt, message::kFarHeapCorrupt);
  const auto grow = rt.dos().ResizeBlock(probe.value.largest);
  if (!grow) RaiseMemoryError(rt, grow.error);
}

// Step 13: a handle is redirected unless DOS reports it as a character
// device that is the console input or output. A handle DOS cannot report on
// is not the console either.
bool Redirected(Runtime& rt, machine::Handle handle) {
  const auto info = rt.dos().GetDeviceInfo(handle);
  if (!info) return true;
  return (info.value & kDeviceIsChar) == 0 || (info.value & kConsoleBits) == 0;
}

// Step 14.
void SwitchBreakCheckingOff(Runtime& rt) {
  rt.frame.savedBreakFlag = rt.dos().GetBreakFlag();
  rt.dos().SetBreakFlag(false);
}

// Step 16: the text space needs room for at least one text.
void SetUpTextSpace(Runtime& rt) {
  if (rt.nearData.capacity() < kTextOverhead + 1) RaiseError(rt, error::kOutOfMemory);
}

// Step 17.
void EnterMainProcedure(Runtime& rt, MainEntry enterMain) {
  const std::uint32_t stackPointer = rt.frame.stackTop - kStartUpStackUse;
  const std::uint32_t stackBottom = rt.frame.stackTop - kStackBytes;
  if (stackPointer - kMainFrameBytes - kStackCheckExtra < stackBottom + kStackCheckMargin) {
    RaiseError(rt, message::kOutOfStackSpace);
  }
  rt.errors.currentProcedure = Procedure::kMainProcedure;
  enterMain(rt);
}

void PrepareAndEnter(Runtime& rt, MainEntry enterMain) {
  // Steps 4 and 5: the run-time's state is fresh; the program's variables
  // start at zero when the main procedure is entered.
  ReadVersionAndGuardDivision(rt);
  StartEmulation(rt);
  CheckVersion(rt);
  InstallTraps(rt);
  PrepareMachine(rt);
  SetUpNearData(rt);
  ClaimFarMemory(rt);
  rt.console.StdoutRedirected = Redirected(rt, 1);
  rt.console.StdinRedirected = Redirected(rt, 0);
  SwitchBreakCheckingOff(rt);
  // Step 15: the environment is read through DOS as a list of entries, so
  // its end needs no search.
  SetUpTextSpace(rt);
  EnterMainProcedure(rt, enterMain);
}

}  // namespace

void StartUp(machine::Machine& machine, MainEntry enterMain) {
  Runtime rt(machine);
  // Step 1: before DOS 2 there is nothing this program can do.
  if (rt.dos().Version().major < 2) ExitProcess(rt, kExitAbnormal);
  LayOutMemory(rt);
  // Step 3: the program segment prefix and the environment are reached
  // through DOS; nothing to record.
  RunGuarded(rt, [&rt, enterMain] { PrepareAndEnter(rt, enterMain); });
  // The main procedure does not come back: the run ends through termination.
  ExitProcess(rt, kExitAbnormal);
}

}  // namespace morvalen
