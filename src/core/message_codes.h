// The message codes the run-time writes by, each under its one name. A code
// whose high byte is 0 is an error number (error_numbers.h); its text is the
// record 1000h + number.
#pragma once

#include <cstdint>

namespace morvalen::message {

using MessageCode = std::uint16_t;

// The records of the error numbers' texts: 1000h + number.
inline constexpr MessageCode kErrorTexts = 0x1000;
// The record whose text stands for every error number without a text of its
// own ("Unprintable error").
inline constexpr MessageCode kUnprintableError = 0x10FF;

// Prompts and the pieces of the report.
inline constexpr MessageCode kRedoFromStart = 0x8000;
inline constexpr MessageCode kKeyPrompt = 0x8007;
inline constexpr MessageCode kIn = 0x8008;
inline constexpr MessageCode kModule = 0x800B;
inline constexpr MessageCode kAtAddress = 0x800C;
inline constexpr MessageCode kBreak = 0x800D;

// Fatal conditions of the run-time.
inline constexpr MessageCode kStringSpaceCorrupt = 0x9000;
inline constexpr MessageCode kOutOfStackSpace = 0x9007;
// Codes from here on are reported without " in ".
inline constexpr MessageCode kFirstWithoutIn = 0x9400;

// The start-up failures: reported without any location, and the run ends
// without the exit steps. The first of them is the DOS version's.
inline constexpr MessageCode kRequiresDos210 = 0x9800;
inline constexpr MessageCode kFirstStartUpFailure = kRequiresDos210;
inline constexpr MessageCode kStartUpOutOfMemory = 0x9802;
inline constexpr MessageCode kArenaError = 0x9803;
inline constexpr MessageCode kFarHeapCorrupt = 0x9804;

// The fault report: its heading, and the texts 9A00h + fault number.
inline constexpr MessageCode kFaultTexts = 0x9A00;
inline constexpr MessageCode kFaultHeading = 0x9AFF;

}  // namespace morvalen::message
