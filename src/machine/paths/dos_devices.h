// How DOS reads the names in a path before it looks at a disk: a component
// that ends in a single dot has an empty extension, and the names of the
// character devices (NUL, CON, AUX, PRN, CLOCK$, COM1-COM4, LPT1-LPT3), with
// any extension and in any directory, are the devices, not files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen::machine {

// What a device name stands for on this host.
enum class DosDeviceKind : std::uint8_t {
  kNull,     // the null device: the host's /dev/null
  kConsole,  // the console: the terminal, or standard input and output
  kPort,     // a serial or printer port or the clock: not present here
};

struct DosDevice {
  DosDeviceKind kind = DosDeviceKind::kNull;
  std::string_view name;  // upper case, as the device calls itself ("CLOCK$")
};

// The component as DOS reads it: "TMP." is "TMP" (an empty extension);
// ".", ".." and a name that ends in two dots stay as they are.
std::string_view WithoutTrailingDot(std::string_view component);

// The device a name component stands for: its part before the first dot is
// a device name, ignoring case.
std::optional<DosDevice> DosDeviceNamed(std::string_view component);

// The device that the last component of a DOS path stands for; none when
// the path ends in a separator.
std::optional<DosDevice> DeviceOfPath(std::string_view dosPath);

// True when a directory component of the DOS path (one followed by a
// separator) is a device name: DOS finds no such directory.
bool HasDeviceDirectory(std::string_view dosPath);

// The device's name as a critical error tells it: blank-padded to eight.
std::string DeviceHeaderName(const DosDevice& device);

}  // namespace morvalen::machine
