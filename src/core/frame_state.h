// State that start-up records for termination: the DOS version, the layout of
// the data segment, the machine's identification, and everything start-up
// changed and termination puts back (vectors, break-checking flag). A value
// that start-up has not saved yet is empty, so termination never "puts back"
// something that was never taken away.
//
// The frame writes it; it is shared because the record files read the DOS
// version from it (the extended error exists from DOS 3 on).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "machine/vectors.h"

namespace morvalen {

// How many vectors the floating-point emulation saves, from
// vector::kFirstEmulation (34h to 3Eh).
inline constexpr std::size_t kSavedEmulationVectors = 11;

struct FrameState {
  std::uint8_t dosMajorVersion = 0;
  std::uint8_t dosMinorVersion = 0;

  // The data segment: offsets from its start.
  std::uint32_t stackTop = 0;    // end of the stack: texts and file records start here
  std::uint32_t segmentEnd = 0;  // 64 KB, or where the program's memory ends sooner

  // Vector 00h as found at entry, put back as the very last step.
  std::optional<machine::InterruptVector> entryDivideVector;
  // 00h, 04h and 24h as found when the run-time traps were installed.
  std::optional<machine::InterruptVector> savedDivideVector;
  std::optional<machine::InterruptVector> savedOverflowVector;
  std::optional<machine::InterruptVector> savedCriticalVector;

  // The floating-point emulation.
  bool coprocessor = false;
  std::optional<std::array<machine::InterruptVector, kSavedEmulationVectors>> savedEmulationVectors;
  std::optional<machine::InterruptVector> savedCoprocessorVector;  // 02h
  std::optional<machine::InterruptVector> savedBreakVector;        // 23h

  // The machine's identification.
  std::uint8_t modelByte = 0;
  bool enhancedKeyboard = false;
  std::uint16_t equipment = 0;

  // The keyboard and timer vectors: old EFh and F0h, and 1Ch as found (kept
  // in the four bytes at 0000:0512).
  std::optional<machine::InterruptVector> savedKeyboardCopyVector;  // EFh
  std::optional<machine::InterruptVector> savedTimerCopyVector;     // F0h
  std::optional<machine::InterruptVector> timerTickAt0512;          // 1Ch

  // The DOS extended break-checking setting found at start-up.
  std::optional<bool> savedBreakFlag;

  // The console has been set up, so the screen is to be put back.
  bool consoleSetUp = false;
};

}  // namespace morvalen
