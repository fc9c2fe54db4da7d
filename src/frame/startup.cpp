// Start-up, step by step in its order: the DOS version, the memory layout,
// the program's variables, the vectors, the floating-point emulation, the
// machine and the console, the text space, the far memory, the redirection
// of the standard handles, the break-checking setting, the stack, and the
// entry into the main procedure.
#include "frame/startup.h"

#include <cstdint>

#include "console/console_setup.h"
#include "driver/main_procedure.h"
#include "driver/program_variables.h"
#include "files/critical_error_handler.h"
#include "frame/emulation.h"
#include "core/exit_codes.h"
#include "frame/fault_report.h"
#include "frame/frame_handlers.h"
#include "frame/memory_layout.h"
#include "frame/process_exit.h"
#include "core/raise_error.h"
#include "frame/run_guarded.h"
#include "core/runtime.h"
#include "frame/traps.h"

namespace morvalen {
namespace {

using machine::DosError;

constexpr std::uint8_t kDivideVector = 0x00;
constexpr std::uint8_t kOverflowVector = 0x04;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kKeyboardVector = 0x09;
constexpr std::uint8_t kTimerTickVector = 0x1C;
constexpr std::uint8_t kCriticalVector = 0x24;
constexpr std::uint8_t kKeyboardCopyVector = 0xEF;
constexpr std::uint8_t kTimerCopyVector = 0xF0;

constexpr std::uint16_t kRequiresDos210 = 0x9800;
constexpr std::uint16_t kStartUpOutOfMemory = 0x9802;
constexpr std::uint16_t kArenaError = 0x9803;
constexpr std::uint16_t kFarHeapCorrupt = 0x9804;
constexpr std::uint16_t kOutOfStackSpace = 0x9007;
constexpr ErrorCode kOutOfMemory = 7;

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
  rt.frame.entryDivideVector = rt.dos().GetVector(kDivideVector);
  rt.dos().SetVector(kDivideVector, DivideFaultVector(rt));
}

// Step 8.
void CheckVersion(Runtime& rt) {
  const unsigned version = rt.frame.dosMajorVersion * 256U + rt.frame.dosMinorVersion;
  if (version < 0x020A) RaiseError(rt, kRequiresDos210);
}

// Step 9.
void InstallTraps(Runtime& rt) {
  FrameState& f = rt.frame;
  f.savedDivideVector = rt.dos().GetVector(kDivideVector);
  f.savedOverflowVector = rt.dos().GetVector(kOverflowVector);
  f.savedCriticalVector = rt.dos().GetVector(kCriticalVector);
  rt.dos().SetVector(kDivideVector, DivisionTrapVector(rt));
  rt.dos().SetVector(kOverflowVector, OverflowTrapVector(rt));
  rt.dos().SetVector(kCriticalVector, CriticalErrorVector(rt));
}

// Step 10.
void IdentifyMachine(Runtime& rt) {
  FrameState& f = rt.frame;
  const machine::BiosData& bios = rt.machine.bios();
  f.modelByte = bios.modelByte;
  if (f.modelByte <= 0xFC || f.modelByte == 0xFE) {
    f.enhancedKeyboard = (bios.keyboardFlags & 0x10) != 0;
  }
  f.equipment = bios.equipment;
  SetUpConsole(rt);
  f.consoleSetUp = true;
  // On a model FCh the second interrupt line is enabled at the controller;
  // the host has no interrupt controller, so there is nothing to enable.
  f.savedKeyboardCopyVector = rt.dos().GetVector(kKeyboardCopyVector);
  f.savedTimerCopyVector = rt.dos().GetVector(kTimerCopyVector);
  rt.dos().SetVector(kKeyboardCopyVector, rt.dos().GetVector(kKeyboardVector));
  rt.dos().SetVector(kTimerCopyVector, rt.dos().GetVector(kTimerVector));
  f.timerTickAt0512 = rt.dos().GetVector(kTimerTickVector);
}

// Step 11.
void SetUpNearData(Runtime& rt) {
  const DataSegmentLayout layout{rt.frame.stackTop, rt.frame.segmentEnd};
  if (!layout.HasFreeSpace()) RaiseError(rt, kStartUpOutOfMemory);
  rt.nearData = NearData(layout.FreeBytes());
}

[[noreturn]] void RaiseMemoryError(Runtime& rt, DosError error) {
  const bool arena = error == DosError::kNotEnoughMemory || error == DosError::kArenaTrashed;
  RaiseError(rt, arena ? kArenaError : kFarHeapCorrupt);
}

// Step 12: the block grown to the largest size DOS allows.
void ClaimFarMemory(Runtime& rt) {
  const auto probe = rt.dos().ResizeBlock(kLargestRequest);
  if (probe || probe.error == DosError::kArenaTrashed) RaiseError(rt, kArenaError);
  if (probe.error != DosError::kNotEnoughMemory) RaiseError(rt, kFarHeapCorrupt);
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
  if (rt.nearData.capacity() < kTextOverhead + 1) RaiseError(rt, kOutOfMemory);
}

// Step 17.
[[noreturn]] void EnterMainProcedure(Runtime& rt) {
  const std::uint32_t stackPointer = rt.frame.stackTop - kStartUpStackUse;
  const std::uint32_t stackBottom = rt.frame.stackTop - kStackBytes;
  if (stackPointer - kMainFrameBytes - kStackCheckExtra < stackBottom + kStackCheckMargin) {
    RaiseError(rt, kOutOfStackSpace);
  }
  rt.errors.currentProcedure = Procedure::kMainProcedure;
  MainProcedure(rt);
}

[[noreturn]] void PrepareAndEnter(Runtime& rt) {
  // Steps 4 and 5: the run-time's state is fresh; the program's variables
  // are set to zero.
  ClearProgramVariables(rt.program);
  ReadVersionAndGuardDivision(rt);
  StartEmulation(rt);
  CheckVersion(rt);
  InstallTraps(rt);
  IdentifyMachine(rt);
  SetUpNearData(rt);
  ClaimFarMemory(rt);
  rt.console.StdoutRedirected = Redirected(rt, 1);
  rt.console.StdinRedirected = Redirected(rt, 0);
  SwitchBreakCheckingOff(rt);
  // Step 15: the environment is read through DOS as a list of entries, so
  // its end needs no search.
  SetUpTextSpace(rt);
  EnterMainProcedure(rt);
}

}  // namespace

void StartUp(machine::Machine& machine) {
  Runtime rt(machine);
  // Step 1: before DOS 2 there is nothing this program can do.
  if (rt.dos().Version().major < 2) ExitProcess(rt, kExitAbnormal);
  LayOutMemory(rt);
  // Step 3: the program segment prefix and the environment are reached
  // through DOS; nothing to record.
  RunGuarded(rt, [&rt] { PrepareAndEnter(rt); });
  // RunGuarded does not come back: the run ends through termination.
  ExitProcess(rt, kExitAbnormal);
}

}  // namespace morvalen
