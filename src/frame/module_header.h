// The ModuleHeader: the 48-byte record at the start of the program's code
// segment. The error report reads the module name and the offset of the
// line-number table from it; the main procedure's code follows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace morvalen {

inline constexpr std::size_t kModuleHeaderBytes = 48;
inline constexpr std::size_t kModuleNameOffset = 2;
inline constexpr std::size_t kModuleNameBytes = 8;
inline constexpr std::size_t kLineTableOffset = 10;

// Where the main procedure's code begins in the program's code segment.
inline constexpr std::uint16_t kMainProcedureCode = kModuleHeaderBytes;

// Signature "bl", the module name, no line-number table (0). The fields
// after them (the bounds of the program's variables and the main
// procedure's frame size, 0) are all zero in this program.
inline constexpr std::array<std::uint8_t, kModuleHeaderBytes> kModuleHeader = {
    'b', 'l', 'M', 'O', 'R', 'V', 'A', 'L', 'E', 'N', 0, 0};

inline std::span<const std::uint8_t, kModuleNameBytes> ModuleName() {
  return std::span(kModuleHeader).subspan<kModuleNameOffset, kModuleNameBytes>();
}

inline std::uint16_t LineTableOffset() {
  return static_cast<std::uint16_t>(kModuleHeader[kLineTableOffset] |
                                    (kModuleHeader[kLineTableOffset + 1] << 8));
}

}  // namespace morvalen
