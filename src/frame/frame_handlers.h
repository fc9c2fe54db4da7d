// Where the frame's own handlers lie in the run-time's code. The addresses
// are constants of the program, the same in every run.
#pragma once

#include <cstdint>

#include "frame/traps.h"

namespace morvalen {

// In the run-time's code segment (kRuntimeCodeSegment), clear of the traps.
inline constexpr std::uint16_t kDivideFaultOffset = 0x0010;          // FaultReport(3)
inline constexpr std::uint16_t kCoprocessorErrorOffset = 0x0040;     // vector 02h
inline constexpr std::uint16_t kBreakHookOffset = 0x0060;            // vector 23h
inline constexpr std::uint16_t kFirstEmulationEntryOffset = 0x0200;  // 34h, then 8 bytes apart
inline constexpr std::uint16_t kEmulationEntryStride = 8;

}  // namespace morvalen
