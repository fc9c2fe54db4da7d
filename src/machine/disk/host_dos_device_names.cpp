// HostDos: the DOS character devices named in a path. NUL is the host's
// /dev/null; CON is the console of the session; the ports and the clock are
// not present on this host, so opening one is "not ready" for the handler
// on vector 24h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "machine/disk/host_dos.h"

namespace morvalen::machine {
namespace {

// A descriptor for a device, or the host's reason for having none.
struct DeviceDescriptor {
  int fd = -1;
  int hostErrno = 0;
  HostCall call;  // the host call that gave it or failed
};

DeviceDescriptor Taken(int fd, HostCall call) {
  return DeviceDescriptor{fd, fd >= 0 ? 0 : errno, call};
}

int HostAccess(std::uint8_t access) {
  switch (access) {
    case 0:
      return O_RDONLY;
    case 1:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

DeviceDescriptor NullDescriptor(std::uint8_t access) {
  return Taken(::open("/dev/null", HostAccess(access) | O_CLOEXEC | O_NOCTTY),
               HostCall{"open", "/dev/null"});
}

// The console reads what standard input brings (the terminal when it is
// one); a standard input closed at start is the end of input at once.
// Writes do not reach this descriptor (see ConsoleDeviceOut).
DeviceDescriptor ConsoleDescriptor(int inputFd) {
  if (inputFd < 0) {
    return Taken(::open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY),
                 HostCall{"open", "/dev/null"});
  }
  return Taken(::fcntl(inputFd, F_DUPFD_CLOEXEC, 3), HostCall{"dup", {}});
}

// No serial or printer port and no clock device here: the device is not
// ready (the host's "no such device or address").
DeviceDescriptor PortDescriptor(const DosDevice& device) {
  return DeviceDescriptor{-1, ENXIO, HostCall{"open", device.name}};
}

}  // namespace

std::optional<DosResult<Handle>> HostDos::OpenDevice(const ResolvedPath& resolved,
                                                     const DosDevice& device, std::uint8_t access,
                                                     int attempt) {
  DeviceDescriptor descriptor;
  switch (device.kind) {
    case DosDeviceKind::kNull:
      descriptor = NullDescriptor(access);
      break;
    case DosDeviceKind::kConsole:
      descriptor = ConsoleDescriptor(config_.input.fd);
      break;
    case DosDeviceKind::kPort:
      descriptor = PortDescriptor(device);
      break;
  }
  if (descriptor.fd < 0) {
    const Failure failure =
        HostFailed(descriptor.hostErrno, HostActivity::kOther, false, resolved.drive, attempt,
                   descriptor.call, DeviceHeaderName(device));
    if (failure.retry) return std::nullopt;
    return Fail<Handle>(failure);
  }
  OpenFile file;
  file.fd = descriptor.fd;
  file.access = access;
  file.drive = resolved.drive;
  OpenHandles::Identify(file);
  // A character device whatever the descriptor behind it: no position,
  // no sharing among the program's handles.
  file.charDevice = true;
  file.positioned = false;
  file.console = device.kind == DosDeviceKind::kConsole;
  return DosResult<Handle>::Ok(handles_.Register(descriptor.fd, file, true));
}

DosStatus HostDos::RefuseDevice(const ResolvedPath& resolved, DosError error) {
  if (!resolved.DirectoryFound()) return Fail<Nothing>(PathFailed(resolved, kCriticalAttempts));
  return Fail<Nothing>(error);
}

void HostDos::ConsoleDeviceOut(std::span<const std::uint8_t> bytes) {
  // The console is the terminal whenever the session has one, even while
  // standard output goes elsewhere; without a terminal it is standard
  // output, in order with the bytes of handle 1.
  if (!config_.output.console && config_.input.console && config_.video != nullptr) {
    for (const std::uint8_t byte : bytes) config_.video->Teletype(byte);
    config_.video->Flush();
    return;
  }
  ConsoleOut(bytes);
}

}  // namespace morvalen::machine
