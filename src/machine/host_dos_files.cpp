// HostDos: files and devices by handle and by path (3Ch to 42h, 4400h,
// 4401h), the sharing rule and the read-only rule.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/critical_error_dispatch.h"
#include "machine/host_dos.h"

namespace morvalen::machine {
namespace {

constexpr DosError kInvalidAccessCode = static_cast<DosError>(12);
constexpr DosError kInvalidData = static_cast<DosError>(13);

// A regular file without any write bit is read-only, whoever runs the
// program (root included).
bool IsReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The last component of a file's path is used only when it is a regular
// file or a character device: a link, a FIFO, a socket or a block device
// named like a file is refused and left as it is.
bool IsUsableFileType(mode_t mode) {
  return S_ISREG(mode) || S_ISCHR(mode);
}

// What an entry found in place of a file refuses with: a directory, a
// read-only file when writing, and every entry that is not a usable file.
bool RefusesAccess(const struct stat& info, bool writing) {
  return S_ISDIR(info.st_mode) || !IsUsableFileType(info.st_mode) || (writing && IsReadOnly(info));
}

// A character device opened without blocking reads and writes as usual
// from here on.
void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

std::uint32_t HostDos::Identify(OpenFile& file) {
  file.identified = true;  // what the host can tell, it tells now
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return 0;
  file.device = static_cast<std::uint64_t>(info.st_dev);
  file.inode = static_cast<std::uint64_t>(info.st_ino);
  file.charDevice = S_ISCHR(info.st_mode);
  file.positioned = S_ISREG(info.st_mode) && !file.standard;
  file.terminal = file.charDevice && ::isatty(file.fd) == 1;
  struct stat null {};
  file.nullDevice =
      file.charDevice && ::stat("/dev/null", &null) == 0 && null.st_rdev == info.st_rdev;
  return static_cast<std::uint32_t>(info.st_mode);
}

Handle HostDos::Register(int fd, OpenFile file, bool identified) {
  if (fd <= 2) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved >= 0) {
      ::close(fd);
      fd = moved;
    }
  }
  file.fd = fd;
  if (!identified && file.identified) Identify(file);
  const auto handle = static_cast<Handle>(fd);
  handles_[handle] = file;
  if (file.identified) {
    byIdentity_.emplace(std::pair{file.device, file.inode}, handle);
  } else {
    unidentified_.push_back(handle);
  }
  return handle;
}

void HostDos::ForgetIdentity(Handle handle, const OpenFile& file) {
  if (!file.identified) {
    std::erase(unidentified_, handle);
    return;
  }
  auto [first, last] = byIdentity_.equal_range(std::pair{file.device, file.inode});
  for (auto it = first; it != last; ++it) {
    if (it->second == handle) {
      byIdentity_.erase(it);
      return;
    }
  }
}

HostDos::OpenFile* HostDos::Find(Handle handle) {
  // Calls come in runs on one handle (the bytes of a line, the records of a
  // file): the last one found is kept.
  if (lastFound_ != nullptr && lastHandle_ == handle) return lastFound_;
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return nullptr;
  lastHandle_ = handle;
  lastFound_ = &found->second;
  return lastFound_;
}

HostDos::Failure HostDos::HostFailed(int hostErrno, HostActivity activity, bool onDisk,
                                     std::uint8_t drive, int attempt, HostCall call,
                                     std::string_view device) {
  failedCall_ = FailedHostCall{std::string(call.name), std::string(call.path), hostErrno};
  const HostFailure mapped = MapHostError(hostErrno, activity);
  Failure failure{false, mapped.error, mapped.extended, mapped.shortCount};
  if (!mapped.criticalCode) return failure;
  // The handler may wait for the user, who may change the disk meanwhile:
  // the operation looks at its directories again from here on.
  index_.ForgetStepStamps();
  const CriticalError critical = onDisk ? DiskCriticalError(*mapped.criticalCode, drive)
                                        : DeviceCriticalError(*mapped.criticalCode, device);
  // While the handler runs, 59h tells of the device failure (19 + code).
  lastError_ = static_cast<DosError>(19 + *mapped.criticalCode);
  if (trace_.enabled()) {
    trace_.Line("24h critical error code=" + TraceHex(critical.code, 2) +
                (onDisk ? std::string(" drive ") + static_cast<char>('A' + drive) + ":"
                        : " device " + critical.deviceName));
  }
  const std::optional<CriticalAction> action = EnterCriticalHandler(vectors_[0x24], critical);
  failure.retry = action == CriticalAction::kRetry && attempt + 1 < kCriticalAttempts;
  // Ignore is answered as Fail: the host call did not happen, and reporting
  // success would hide the failure.
  failure.error = DosError::kFailOnInt24;
  failure.extended = DosError::kFailOnInt24;
  return failure;
}

HostDos::Failure HostDos::PathFailed(const ResolvedPath& resolved, int attempt) {
  // A directory part not found: the operation's later calls look again.
  index_.ForgetStepStamps();
  if (resolved.hostErrno != 0) {
    return HostFailed(resolved.hostErrno, HostActivity::kOther, true, resolved.drive, attempt);
  }
  return Failure{false, DosError::kPathNotFound, DosError::kPathNotFound, false};
}

bool HostDos::SharingConflict(const OpenFile& wanted) {
  // Sharing modes: 0 compatibility (shares like "deny none" here), 1 deny
  // all, 2 deny write, 3 deny read, 4 deny none.
  auto denies = [](std::uint8_t sharing, std::uint8_t access) {
    const bool reads = access != 1;
    const bool writes = access != 0;
    switch (sharing) {
      case 1:
        return true;
      case 2:
        return writes;
      case 3:
        return reads;
      default:
        return false;
    }
  };
  for (Handle handle : unidentified_) {
    OpenFile& file = handles_.at(handle);
    // A new regular file: only its device and inode were left to take.
    const OpenFile known = file;
    Identify(file);
    file.charDevice = known.charDevice;
    file.terminal = known.terminal;
    file.nullDevice = known.nullDevice;
    byIdentity_.emplace(std::pair{file.device, file.inode}, handle);
  }
  unidentified_.clear();
  auto [first, last] = byIdentity_.equal_range(std::pair{wanted.device, wanted.inode});
  for (auto it = first; it != last; ++it) {
    const OpenFile& file = handles_.at(it->second);
    if (denies(file.sharing, wanted.access) || denies(wanted.sharing, file.access)) return true;
  }
  return false;
}

DosResult<Handle> HostDos::Create(std::string_view path, std::uint16_t attribute) {
  TakeDivideSignal();
  index_.Refresh();
  if (const std::optional<DosDevice> device = DeviceOfPath(path)) {
    return OpenDevice(path, *device, 2);
  }
  for (int attempt = 0;; ++attempt) {
    // The directory's index tells whether the name exists (in any case):
    // the stat that keeps the index valid is the only look-up before the
    // create on the common road.
    ResolvedPath resolved = resolver_.Resolve(path, false, false);
    if (resolved.name.empty()) {
      resolver_.Confirm(resolved, path);
    } else {
      resolver_.LookUpInIndex(resolved, path);
    }
    if (!resolved.DirectoryFound()) {
      const Failure failure = PathFailed(resolved, attempt);
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    if (resolved.name.empty()) return Fail<Handle>(DosError::kPathNotFound);
    const std::string hostPath = resolved.HostPath();
    struct stat info {};
    bool exists = false;
    if (resolved.exactEntry) {
      info = *resolved.exactEntry;  // the look-up's own lstat of this entry
      exists = true;
    } else {
      exists = resolved.existing && ::lstat(hostPath.c_str(), &info) == 0;
    }
    if (exists && RefusesAccess(info, true)) return Fail<Handle>(DosError::kAccessDenied);
    OpenFile wanted;
    wanted.access = 2;
    wanted.drive = resolved.drive;
    if (exists) {
      wanted.device = static_cast<std::uint64_t>(info.st_dev);
      wanted.inode = static_cast<std::uint64_t>(info.st_ino);
      if (SharingConflict(wanted)) {
        return Fail<Handle>(DosError::kAccessDenied, DosError::kSharingViolation);
      }
    }
    const mode_t mode = (attribute & 0x01) != 0 ? 0444 : 0666;
    // A name believed free is taken only if it still is; an entry that has
    // come meanwhile is judged as an existing one on the next attempt.
    const int fresh = exists ? 0 : O_EXCL;
    const int fd = ::open(
        hostPath.c_str(),
        O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | fresh, mode);
    if (fd < 0) {
      const int createErrno = errno;
      if (createErrno == EEXIST || createErrno == ELOOP) {
        struct stat found {};
        if (::lstat(hostPath.c_str(), &found) == 0 && RefusesAccess(found, true)) {
          return Fail<Handle>(DosError::kAccessDenied);
        }
        if (createErrno == EEXIST && attempt + 1 < kCriticalAttempts) {
          index_.ForgetStepStamps();
          continue;
        }
      }
      const Failure failure = HostFailed(createErrno, HostActivity::kCreating, true, resolved.drive,
                                         attempt, HostCall{"open", hostPath});
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    if (exists) {
      // The entry replaced may have changed type since it was looked at.
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || !IsUsableFileType(opened.st_mode)) {
        ::close(fd);
        return Fail<Handle>(DosError::kAccessDenied);
      }
      if (S_ISCHR(opened.st_mode)) ClearNonBlocking(fd);
    }
    if (!resolved.existing) {
      // A new regular file: what Identify would find is known, but for its
      // device and inode.
      index_.NoteCreated(resolved.directory, resolved.name);
      wanted.identified = false;
      wanted.positioned = true;
    } else {
      // Meant to replace a file; should that file have gone meanwhile, the
      // directory has changed.
      index_.ForgetStepStamp(resolved.directory);
    }
    return DosResult<Handle>::Ok(Register(fd, wanted));
  }
}

DosResult<Handle> HostDos::Open(std::string_view path, std::uint8_t openMode) {
  TakeDivideSignal();
  const auto access = static_cast<std::uint8_t>(openMode & 0x07);
  const auto sharing = static_cast<std::uint8_t>((openMode >> 4) & 0x07);
  if (access > 2 || sharing > 4) return Fail<Handle>(kInvalidAccessCode);
  index_.Refresh();
  if (const std::optional<DosDevice> device = DeviceOfPath(path)) {
    return OpenDevice(path, *device, access);
  }
  const int flags = (access == 0   ? O_RDONLY
                     : access == 1 ? O_WRONLY
                                   : O_RDWR) |
                    O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0;; ++attempt) {
    // The host is asked first: on the common road the entry with exactly the
    // name's bytes exists, and the open itself is the look-up. The checks
    // that need the file's mode and identity follow on the open descriptor.
    ResolvedPath resolved = resolver_.Resolve(path, false, false);
    if (resolved.DirectoryFound() && resolved.name.empty()) resolver_.Confirm(resolved, path);
    if (!resolved.DirectoryFound()) {
      const Failure failure = PathFailed(resolved, attempt);
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    if (resolved.name.empty()) return Fail<Handle>(DosError::kPathNotFound);
    int fd = ::open(resolved.HostPath().c_str(), flags);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
      // No entry with exactly these bytes (or the directory is gone): the
      // directory's index tells of a case variant.
      resolver_.LookUpAfterExactMiss(resolved, path);
      if (!resolved.DirectoryFound()) {
        const Failure failure = PathFailed(resolved, attempt);
        if (failure.retry) continue;
        return Fail<Handle>(failure);
      }
      if (!resolved.existing) return Fail<Handle>(DosError::kFileNotFound);
      fd = ::open(resolved.HostPath().c_str(), flags);
    }
    if (fd < 0) {
      // The refusals that do not depend on the host's answer come first, as
      // they would if the entry had been looked at before the open.
      const int openErrno = errno;
      struct stat info {};
      if (::lstat(resolved.HostPath().c_str(), &info) == 0 && RefusesAccess(info, access != 0)) {
        return Fail<Handle>(DosError::kAccessDenied);
      }
      const Failure failure = HostFailed(openErrno, HostActivity::kOther, true, resolved.drive,
                                         attempt, HostCall{"open", resolved.HostPath()});
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    OpenFile wanted;
    wanted.fd = fd;
    wanted.access = access;
    wanted.sharing = sharing;
    wanted.drive = resolved.drive;
    const auto mode = static_cast<mode_t>(Identify(wanted));
    struct stat info {};
    info.st_mode = mode;
    DosResult<Handle> refused = DosResult<Handle>::Ok(0);
    if (RefusesAccess(info, access != 0)) {
      refused = Fail<Handle>(DosError::kAccessDenied);
    } else if (SharingConflict(wanted)) {
      refused = Fail<Handle>(DosError::kAccessDenied, DosError::kSharingViolation);
    }
    if (!refused) {
      ::close(fd);
      return refused;
    }
    if (S_ISCHR(mode)) ClearNonBlocking(fd);
    return DosResult<Handle>::Ok(Register(fd, wanted, true));
  }
}

DosStatus HostDos::Close(Handle handle) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<Nothing>(DosError::kInvalidHandle);
  const OpenFile closing = *file;
  if (!closing.standard) ForgetIdentity(handle, closing);
  if (lastHandle_ == handle) lastFound_ = nullptr;
  handles_.erase(handle);
  if (closing.standard) {
    // The host descriptor belongs to whoever started the program.
    if (handle == 1) stdout_.Flush();
    return DosOk();
  }
  if (::close(closing.fd) != 0 && errno != EINTR) {
    const Failure failure =
        HostFailed(errno, HostActivity::kOther, !closing.charDevice, closing.drive, 0);
    return Fail<Nothing>(failure);
  }
  return DosOk();
}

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
        HostFailed(errno, HostActivity::kOther, !file->charDevice, file->drive, attempt);
    if (failure.retry) continue;
    return Fail<std::uint16_t>(failure);
  }
}

DosResult<std::uint16_t> HostDos::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint16_t>(DosError::kInvalidHandle);
  if (file->access == 0) return Fail<std::uint16_t>(DosError::kAccessDenied);
  const std::size_t count = std::min<std::size_t>(bytes.size(), 0xFFFF);
  if (handle == 1 && file->standard) {
    ConsoleOut(bytes.first(count));
    return DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(count));
  }
  if (file->console && !file->standard) {
    ConsoleDeviceOut(bytes.first(count));
    return DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(count));
  }
  file->written = true;
  if (count == 0) {
    // A count of 0 cuts the file at the pointer.
    if (file->charDevice) return DosResult<std::uint16_t>::Ok(0);
    const off_t position =
        file->positioned ? static_cast<off_t>(file->position) : ::lseek(file->fd, 0, SEEK_CUR);
    if (position >= 0 && ::ftruncate(file->fd, position) == 0)
      return DosResult<std::uint16_t>::Ok(0);
    if (errno == ESPIPE || errno == EINVAL) return DosResult<std::uint16_t>::Ok(0);
    return Fail<std::uint16_t>(HostFailed(errno, HostActivity::kOther, true, file->drive, 0));
  }
  std::size_t done = 0;
  for (int attempt = 0; done < count;) {
    const ssize_t n = file->positioned ? ::pwrite(file->fd, bytes.data() + done, count - done,
                                                  file->position + static_cast<std::int64_t>(done))
                                       : ::write(file->fd, bytes.data() + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    const int hostErrno = errno;
    if (done > 0 && (hostErrno == ENOSPC || hostErrno == EDQUOT)) break;
    const Failure failure = HostFailed(hostErrno, HostActivity::kWriting, !file->charDevice,
                                       file->drive, attempt, HostCall{"write", {}});
    if (failure.shortCount) break;
    if (failure.retry) {
      ++attempt;
      continue;
    }
    return Fail<std::uint16_t>(failure);
  }
  if (file->positioned) file->position += static_cast<std::int64_t>(done);
  return DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(done));
}

DosStatus HostDos::Delete(std::string_view path) {
  TakeDivideSignal();
  index_.Refresh();
  if (DeviceOfPath(path)) return RefuseDevice(path, DosError::kAccessDenied);
  for (int attempt = 0;; ++attempt) {
    const ResolvedPath resolved = resolver_.Resolve(path);
    if (!resolved.DirectoryFound()) {
      const Failure failure = PathFailed(resolved, attempt);
      if (failure.retry) continue;
      return Fail<Nothing>(failure);
    }
    if (resolved.name.empty()) return Fail<Nothing>(DosError::kPathNotFound);
    if (!resolved.existing) return Fail<Nothing>(DosError::kFileNotFound);
    const std::string hostPath = resolved.HostPath();
    struct stat info {};
    const bool known = resolved.exactEntry.has_value();  // the look-up's own lstat of it
    if (known) info = *resolved.exactEntry;
    if ((known || ::lstat(hostPath.c_str(), &info) == 0) &&
        (S_ISDIR(info.st_mode) || IsReadOnly(info))) {
      return Fail<Nothing>(DosError::kAccessDenied);
    }
    if (::unlink(hostPath.c_str()) != 0) {
      const Failure failure = HostFailed(errno, HostActivity::kOther, true, resolved.drive, attempt,
                                         HostCall{"unlink", hostPath});
      if (failure.retry) continue;
      return Fail<Nothing>(failure);
    }
    index_.NoteRemoved(resolved.directory, *resolved.existing);
    return DosOk();
  }
}

DosResult<std::uint32_t> HostDos::Seek(Handle handle, SeekMethod method, std::int32_t offset) {
  TakeDivideSignal();
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint32_t>(DosError::kInvalidHandle);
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
  if (file->charDevice) return DosResult<std::uint32_t>::Ok(0);
  if (file->positioned && whence != SEEK_END) {
    // The pointer of a regular file lives here; the host is asked only
    // where the end of the file is.
    const std::int64_t target = (whence == SEEK_CUR ? file->position : 0) + distance;
    if (target < 0) {
      return Fail<std::uint32_t>(HostFailed(EINVAL, HostActivity::kOther, true, file->drive, 0));
    }
    file->position = target;
    return DosResult<std::uint32_t>::Ok(static_cast<std::uint32_t>(target));
  }
  const off_t position = ::lseek(file->fd, distance, whence);
  if (position < 0) {
    if (errno == ESPIPE) return DosResult<std::uint32_t>::Ok(0);
    return Fail<std::uint32_t>(HostFailed(errno, HostActivity::kOther, true, file->drive, 0));
  }
  if (file->positioned) file->position = position;
  return DosResult<std::uint32_t>::Ok(static_cast<std::uint32_t>(position));
}

DosResult<std::uint16_t> HostDos::GetDeviceInfo(Handle handle) {
  TakeDivideSignal();
  DosResult<std::uint16_t> result;
  OpenFile* file = Find(handle);
  if (file == nullptr) {
    result = Fail<std::uint16_t>(DosError::kInvalidHandle);
  } else if (file->console) {
    // The console device: character device, console input and output,
    // special (fast output), not at end of input; bit 5 once raw.
    result = DosResult<std::uint16_t>::Ok(
        static_cast<std::uint16_t>(0x80D3 | (consoleRaw_ ? kDeviceRaw : 0)));
  } else if (file->charDevice) {
    const std::uint16_t base = file->nullDevice ? 0x8084 : 0x80C0;
    result = DosResult<std::uint16_t>::Ok(
        static_cast<std::uint16_t>(base | (file->raw ? kDeviceRaw : 0)));
  } else {
    // A disk file (a pipe counts as one): its drive, bit 6 until written.
    result = DosResult<std::uint16_t>::Ok(
        static_cast<std::uint16_t>((file->drive & 0x3F) | (file->written ? 0 : 0x40)));
  }
  return result;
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
