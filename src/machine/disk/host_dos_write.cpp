// HostDos: writing (40h) to an open handle: standard output, the console
// device, a file or another device of the host.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/disk/host_dos.h"

namespace morvalen::machine {
namespace {

constexpr std::size_t kLargestCount = 0xFFFF;

// One host write of what is left of `bytes` after `done`, at the file's
// pointer when the machine keeps it.
ssize_t HostWrite(const OpenFile& file, std::span<const std::uint8_t> bytes, std::size_t done) {
  const std::span<const std::uint8_t> rest = bytes.subspan(done);
  return file.positioned ? ::pwrite(file.fd, rest.data(), rest.size(),
                                    file.position + static_cast<std::int64_t>(done))
                         : ::write(file.fd, rest.data(), rest.size());
}

}  // namespace

DosResult<std::uint16_t> HostDos::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  // The common roads need nothing of the others: a byte of the program's
  // lines to standard output held for the host, and a record to a file
  // the machine opened, written at once by the host.
  if (!DivideSignalWaiting()) {
    if (handle == 1 && bytes.size() == 1 && stdoutHeld_ && stdout_.TryAppend(bytes.front())) {
      return DosResult<std::uint16_t>::Ok(1);
    }
    // A file whose pointer the machine keeps is a regular file the machine
    // opened: neither standard output nor a device.
    OpenFile* file = Find(handle);
    if (file != nullptr && file->positioned && file->access != 0 && !bytes.empty() &&
        bytes.size() <= kLargestCount) {
      return WriteAtPointer(*file, bytes);
    }
  }
  return WriteHandle(handle, bytes);
}

DosResult<std::uint16_t> HostDos::WriteAtPointer(OpenFile& file,
                                                 std::span<const std::uint8_t> bytes) {
  file.written = true;
  const ssize_t n = ::pwrite(file.fd, bytes.data(), bytes.size(), file.position);
  if (n == static_cast<ssize_t>(bytes.size())) {
    file.position += n;
    return DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(n));
  }
  return WriteRest(file, bytes, n);
}

DosResult<std::uint16_t> HostDos::WriteHandle(Handle handle, std::span<const std::uint8_t> bytes) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint16_t>(DosError::kInvalidHandle);
  if (file->access == 0) return Fail<std::uint16_t>(DosError::kAccessDenied);
  const std::span<const std::uint8_t> written = bytes.first(std::min(bytes.size(), kLargestCount));
  const auto count = static_cast<std::uint16_t>(written.size());
  if (handle == 1 && file->standard) {
    ConsoleOut(written);
    return DosResult<std::uint16_t>::Ok(count);
  }
  if (file->console && !file->standard) {
    ConsoleDeviceOut(written);
    return DosResult<std::uint16_t>::Ok(count);
  }
  file->written = true;
  if (count == 0) return CutAtPointer(*file);
  return WriteRest(*file, written, HostWrite(*file, written, 0));
}

DosResult<std::uint16_t> HostDos::WriteRest(OpenFile& file, std::span<const std::uint8_t> bytes,
                                            ssize_t n) {
  // `n` is what the first host write came to; the rest follows it.
  std::size_t done = 0;
  for (int attempt = 0;; n = HostWrite(file, bytes, done)) {
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      if (done == bytes.size()) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    // A full disk (also after part of the bytes were written) is noted as
    // the failed host call and comes back as a short count.
    const int hostErrno = errno;
    const Failure failure = HostFailed(hostErrno, HostActivity::kWriting, !file.charDevice,
                                       file.drive, attempt, HostCall{"write", {}});
    if (failure.shortCount) break;
    if (failure.retry) {
      ++attempt;
      continue;
    }
    return Fail<std::uint16_t>(failure);
  }
  if (file.positioned) file.position += static_cast<std::int64_t>(done);
  return DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(done));
}

DosResult<std::uint16_t> HostDos::CutAtPointer(const OpenFile& file) {
  // A count of 0 cuts the file at the pointer.
  if (file.charDevice) return DosResult<std::uint16_t>::Ok(0);
  const off_t position =
      file.positioned ? static_cast<off_t>(file.position) : ::lseek(file.fd, 0, SEEK_CUR);
  if (position >= 0 && ::ftruncate(file.fd, position) == 0) return DosResult<std::uint16_t>::Ok(0);
  if (errno == ESPIPE || errno == EINVAL) return DosResult<std::uint16_t>::Ok(0);
  return Fail<std::uint16_t>(HostFailed(errno, HostActivity::kOther, true, file.drive, 0));
}

}  // namespace morvalen::machine
