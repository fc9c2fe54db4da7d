// HostDos: reading (3Fh) and moving the file pointer (42h) of an open
// handle, and closing it (3Eh).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/disk/host_dos.h"

namespace morvalen::machine {

DosResult<std::uint16_t> HostDos::Read(Handle handle, std::span<std::uint8_t> buffer) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint16_t>(DosError::kInvalidHandle);
  if (file->access == 1) return Fail<std::uint16_t>(DosError::kAccessDenied);
  if (handle == 0 || file->console) FlushOutput();  // the reader may wait for typed input
  const std::size_t count = std::min<std::size_t>(buffer.size(), 0xFFFF);
  for (int attempt = 0;; ++attempt) {
    const ssize_t n = file->positioned ? ::pread(file->fd, buffer.data(), count, file->position)
                                       : ::read(file->fd, buffer.data(), count);
    if (n >= 0) {
      if (file->positioned) file->position += n;
      if (file->standard && handle == 0) {
        inputWatch_.Saw(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
      }
      return DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(n));
    }
    if (errno == EINTR) {
      TakeDivideSignal();  // a wait for input is where a signal comes in
      continue;
    }
    const Failure failure =
        HostFailed(errno, HostActivity::kOther, !file->charDevice, file->drive, attempt,
                   HostCall{"read", handle == 0 && file->standard ? "standard input" : ""});
    if (failure.retry) continue;
    return Fail<std::uint16_t>(failure);
  }
}

DosResult<std::uint32_t> HostDos::Seek(Handle handle, SeekMethod method, std::int32_t offset) {
  // The common move, to a record of a file the machine opened: the pointer
  // lives here, and from the start the distance is unsigned.
  if (method == SeekMethod::kFromStart && !DivideSignalWaiting()) {
    if (OpenFile* file = Find(handle); file != nullptr && file->positioned) {
      const auto target = static_cast<std::uint32_t>(offset);
      file->position = target;
      return DosResult<std::uint32_t>::Ok(target);
    }
  }
  return SeekHandle(handle, method, offset);
}

DosResult<std::uint32_t> HostDos::SeekHandle(Handle handle, SeekMethod method,
                                             std::int32_t offset) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint32_t>(DosError::kInvalidHandle);
  return SeekHost(*file, method, offset);
}

DosResult<std::uint32_t> HostDos::SeekHost(OpenFile& file, SeekMethod method, std::int32_t offset) {
  int whence = SEEK_SET;
  off_t distance = static_cast<off_t>(offset);
  switch (method) {
    case SeekMethod::kFromStart:
      // From the start the 32-bit distance is unsigned.
      distance = static_cast<off_t>(static_cast<std::uint32_t>(offset));
      break;
    case SeekMethod::kFromCurrent:
      whence = SEEK_CUR;
      break;
    case SeekMethod::kFromEnd:
      whence = SEEK_END;
      break;
    default:
      return Fail<std::uint32_t>(DosError::kInvalidFunction);
  }
  if (file.charDevice) return DosResult<std::uint32_t>::Ok(0);
  if (file.positioned && whence != SEEK_END) {
    // The pointer of a regular file lives here; the host is asked only
    // where the end of the file is.
    const std::int64_t target = (whence == SEEK_CUR ? file.position : 0) + distance;
    if (target < 0) {
      return Fail<std::uint32_t>(HostFailed(EINVAL, HostActivity::kOther, true, file.drive, 0));
    }
    file.position = target;
    return DosResult<std::uint32_t>::Ok(static_cast<std::uint32_t>(target));
  }
  const off_t position = ::lseek(file.fd, distance, whence);
  if (position < 0) {
    if (errno == ESPIPE) return DosResult<std::uint32_t>::Ok(0);
    return Fail<std::uint32_t>(HostFailed(errno, HostActivity::kOther, true, file.drive, 0));
  }
  if (file.positioned) file.position = position;
  return DosResult<std::uint32_t>::Ok(static_cast<std::uint32_t>(position));
}

DosStatus HostDos::Close(Handle handle) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<Nothing>(DosError::kInvalidHandle);
  const int fd = file->fd;
  const bool standard = file->standard;
  const bool onDisk = !file->charDevice;
  const std::uint8_t drive = file->drive;
  handles_.Remove(handle, *file);
  if (standard) {
    // The host descriptor belongs to whoever started the program.
    if (handle == 1) {
      stdoutHeld_ = false;
      stdout_.Flush();
    }
    return DosOk();
  }
  if (::close(fd) != 0 && errno != EINTR) {
    return Fail<Nothing>(HostFailed(errno, HostActivity::kOther, onDisk, drive, 0));
  }
  return DosOk();
}

}  // namespace morvalen::machine
