// Path names: every file name that reaches the record files is turned into
// the full, upper-case DOS path (drive, root, directories, an 8.3 last
// component) before DOS sees it, and the run-time device names ("COM1:" and
// the like) are told apart from file names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morvalen {

struct Runtime;

// What NormalizePath reports besides the path it leaves in PathBuffer.
struct NormalizedPath {
  std::string_view path;          // the path in PathBuffer, without its NUL
  std::size_t lastComponent = 0;  // where the last component begins in PathBuffer
  bool wildcard = false;          // the last component holds "*" or "?"
};

// Normalises `name` into rt.files.pathBuffer. Raises 64 "Bad file name"
// (bad characters, bad dots, a path longer than 128 characters) and 68
// "Device unavailable" (the current directory of the drive cannot be read).
NormalizedPath NormalizePath(Runtime& rt, std::string_view name);

struct DeviceName {
  std::string_view name;
  std::int8_t deviceCode;
};

// The run-time devices, in the order they are looked up.
inline constexpr std::array<DeviceName, 9> kDeviceNameTable{{
    {"KYBD", -1},
    {"SCRN", -2},
    {"CONS", -3},
    {"COM1", -4},
    {"COM2", -5},
    {"LPT1", -6},
    {"LPT2", -7},
    {"LPT3", -8},
    {"PIPE", -9},
}};

inline constexpr std::int8_t kPipeDeviceCode = -9;
inline constexpr std::int8_t kPrinterDeviceCode = -6;

// The device code of a run-time device name: four letters of the table (any
// case) and a colon, options after it. 0 for every other name, the DOS
// device names such as CON or NUL included.
std::int8_t LookupDeviceName(std::string_view name);

}  // namespace morvalen
