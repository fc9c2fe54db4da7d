// HostDos: the device information of a handle (4400h, 4401h).
#include "machine/disk/host_dos.h"

namespace morvalen::machine {
namespace {

constexpr DosError kInvalidData = static_cast<DosError>(13);

// The device information word of an open handle; `consoleRaw` is the
// console device's raw mode.
std::uint16_t DeviceInfoWord(const OpenFile& file, bool consoleRaw) {
  if (file.console) {
    // The console device: character device, console input and output,
    // special (fast output), not at end of input; bit 5 once raw.
    return static_cast<std::uint16_t>(0x80D3 | (consoleRaw ? kDeviceRaw : 0));
  }
  if (file.charDevice) {
    const std::uint16_t base = file.nullDevice ? 0x8084 : 0x80C0;
    return static_cast<std::uint16_t>(base | (file.raw ? kDeviceRaw : 0));
  }
  // A disk file (a pipe counts as one): its drive, bit 6 until written.
  return static_cast<std::uint16_t>((file.drive & 0x3F) | (file.written ? 0 : 0x40));
}

}  // namespace

DosResult<std::uint16_t> HostDos::GetDeviceInfo(Handle handle) {
  TakeDivideSignal();
  const OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint16_t>(DosError::kInvalidHandle);
  return DosResult<std::uint16_t>::Ok(DeviceInfoWord(*file, consoleRaw_));
}

DosStatus HostDos::SetDeviceInfo(Handle handle, std::uint16_t info) {
  DosStatus result = DosOk();
  OpenFile* file = Find(handle);
  if (file == nullptr) {
    result = Fail<Nothing>(DosError::kInvalidHandle);
  } else if (!file->charDevice && !file->console) {
    result = Fail<Nothing>(DosError::kInvalidFunction);
  } else if ((info & 0xFF00) != 0) {
    result = Fail<Nothing>(kInvalidData);
  } else if (file->console) {
    // Raw mode belongs to the console device, whichever handle set it.
    consoleRaw_ = (info & kDeviceRaw) != 0;
  } else {
    file->raw = (info & kDeviceRaw) != 0;
  }
  return result;
}

}  // namespace morvalen::machine
