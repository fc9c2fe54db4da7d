#include "machine/paths/dos_devices.h"

#include <array>

#include "machine/paths/dos_names.h"

namespace morvalen::machine {
namespace {

constexpr std::array kDevices{
    DosDevice{DosDeviceKind::kNull, "NUL"},    DosDevice{DosDeviceKind::kConsole, "CON"},
    DosDevice{DosDeviceKind::kPort, "AUX"},    DosDevice{DosDeviceKind::kPort, "PRN"},
    DosDevice{DosDeviceKind::kPort, "CLOCK$"}, DosDevice{DosDeviceKind::kPort, "COM1"},
    DosDevice{DosDeviceKind::kPort, "COM2"},   DosDevice{DosDeviceKind::kPort, "COM3"},
    DosDevice{DosDeviceKind::kPort, "COM4"},   DosDevice{DosDeviceKind::kPort, "LPT1"},
    DosDevice{DosDeviceKind::kPort, "LPT2"},   DosDevice{DosDeviceKind::kPort, "LPT3"},
};

constexpr std::size_t kHeaderNameLength = 8;

// The path without its drive ("C:").
std::string_view WithoutDrive(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.remove_prefix(2);
  return dosPath;
}

// Every device name is three, four or six characters long and starts with
// one of a few letters: most path components are told apart from all of
// them without a compare.
constexpr bool MayBeDeviceInitial(char first) {
  switch (first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first) {
    case 'N':
    case 'C':
    case 'A':
    case 'P':
    case 'L':
      return true;
    default:
      return false;
  }
}

constexpr bool MayBeDeviceStem(std::string_view stem) {
  return (stem.size() == 3 || stem.size() == 4 || stem.size() == 6) &&
         MayBeDeviceInitial(stem.front());
}

constexpr bool EveryDeviceMayBeNamed() {
  for (const DosDevice& device : kDevices) {
    if (!MayBeDeviceStem(device.name)) return false;
  }
  return true;
}
static_assert(EveryDeviceMayBeNamed(), "a device name the quick test would pass over");

// The device whose name `stem` is, ignoring case (kept out of line, so that
// the quick test before it stays cheap).
[[gnu::noinline]] std::optional<DosDevice> DeviceOfStem(std::string_view stem) {
  if (!MayBeDeviceStem(stem)) return std::nullopt;
  for (const DosDevice& device : kDevices) {
    if (EqualIgnoringCase(stem, device.name)) return device;
  }
  return std::nullopt;
}

}  // namespace

std::string_view WithoutTrailingDot(std::string_view component) {
  const std::size_t size = component.size();
  if (size >= 2 && component[size - 1] == '.' && component[size - 2] != '.') {
    component.remove_suffix(1);
  }
  return component;
}

std::optional<DosDevice> DosDeviceNamed(std::string_view component) {
  // The first letter alone sets most names apart, before the stem is found.
  if (component.empty() || !MayBeDeviceInitial(component.front())) return std::nullopt;
  return DeviceOfStem(component.substr(0, component.find('.')));
}

std::optional<DosDevice> DeviceOfPath(std::string_view dosPath) {
  dosPath = WithoutDrive(dosPath);
  if (dosPath.empty() || IsSeparator(dosPath.back())) return std::nullopt;
  const std::size_t cut = LastSeparator(dosPath);
  return DosDeviceNamed(cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1));
}

bool HasDeviceDirectory(std::string_view dosPath) {
  dosPath = WithoutDrive(dosPath);
  std::size_t start = 0;
  for (std::size_t at = 0; at < dosPath.size(); ++at) {
    if (!IsSeparator(dosPath[at])) continue;
    if (at > start && DosDeviceNamed(dosPath.substr(start, at - start))) return true;
    start = at + 1;
  }
  return false;
}

std::string DeviceHeaderName(const DosDevice& device) {
  std::string name(device.name);
  name.resize(kHeaderNameLength, ' ');
  return name;
}

}  // namespace morvalen::machine
