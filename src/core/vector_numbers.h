// The interrupt vectors the run-time takes, saves and puts back, each under
// its one name, and the segment of the run-time's own code where the
// handlers it installs lie.
#pragma once

#include <cstdint>

namespace morvalen::vector {

inline constexpr std::uint8_t kDivide = 0x00;
inline constexpr std::uint8_t kCoprocessor = 0x02;
inline constexpr std::uint8_t kOverflow = 0x04;
inline constexpr std::uint8_t kTimer = 0x08;
inline constexpr std::uint8_t kKeyboard = 0x09;
inline constexpr std::uint8_t kTimerTick = 0x1C;
inline constexpr std::uint8_t kBreak = 0x23;
inline constexpr std::uint8_t kCriticalError = 0x24;
// The floating-point emulation saves 34h to 3Eh and takes over 34h to 3Dh.
inline constexpr std::uint8_t kFirstEmulation = 0x34;
// Where the keyboard and timer vectors are copied while the program runs.
inline constexpr std::uint8_t kKeyboardCopy = 0xEF;
inline constexpr std::uint8_t kTimerCopy = 0xF0;

}  // namespace morvalen::vector

namespace morvalen {

// The run-time's own code segment, where the handlers it installs live.
inline constexpr std::uint16_t kRuntimeCodeSegment = 0x1A31;

}  // namespace morvalen
