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

std::string ResultText(const DosStatus& result) {
  return result ? "ok" : "CF error " + std::to_string(static_cast<unsigned>(result.error));
}
template <typename T>
std::string ResultText(const DosResult<T>& result, const std::string& success) {
  return result ? success : "CF error " + std::to_string(static_cast<unsigned>(result.error));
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
                                     std::uint8_t drive, int attempt, HostCall call) {
  failedCall_ = FailedHostCall{std::string(call.name), std::string(call.path), hostErrno};
  const HostFailure mapped = MapHostError(hostErrno, activity);
  Failure failure{false, mapped.error, mapped.extended, mapped.shortCount};
  if (!mapped.criticalCode) return failure;
  // The handler may wait for the user, who may change the disk meanwhile:
  // the operation looks at its directories again from here on.
  index_.ForgetStepStamps();
  const CriticalError critical = onDisk ? DiskCriticalError(*mapped.criticalCode, drive)
                                        : ConsoleCriticalError(*mapped.criticalCode);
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
  const DosResult<Handle> result = DoCreate(path, attribute);
  if (trace_.enabled()) {
    trace_.Line("3Ch create " + TraceQuote(path) + " attribute=" + TraceHex(attribute, 2) + " -> " +
                ResultText(result, "handle " + std::to_string(result.value)));
  }
  return result;
}

DosResult<Handle> HostDos::DoCreate(std::string_view path, std::uint16_t attribute) {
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
    if (resolved.exactEntry && !S_ISLNK(resolved.exactEntry->st_mode)) {
      info = *resolved.exactEntry;  // the look-up's own lstat of this entry
      exists = true;
    } else {
      exists = resolved.existing && ::stat(hostPath.c_str(), &info) == 0;
    }
    if (exists && (S_ISDIR(info.st_mode) || IsReadOnly(info))) {
      return Fail<Handle>(DosError::kAccessDenied);
    }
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
    const int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
      const Failure failure = HostFailed(errno, HostActivity::kCreating, true, resolved.drive,
                                         attempt, HostCall{"open", hostPath});
      if (failure.retry) continue;
      return Fail<Handle>(failure);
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
  const DosResult<Handle> result = DoOpen(path, openMode);
  if (trace_.enabled()) {
    trace_.Line("3Dh open " + TraceQuote(path) + " mode=" + TraceHex(openMode, 2) + " -> " +
                ResultText(result, "handle " + std::to_string(result.value)));
  }
  return result;
}

DosResult<Handle> HostDos::DoOpen(std::string_view path, std::uint8_t openMode) {
  const auto access = static_cast<std::uint8_t>(openMode & 0x07);
  const auto sharing = static_cast<std::uint8_t>((openMode >> 4) & 0x07);
  if (access > 2 || sharing > 4) return Fail<Handle>(kInvalidAccessCode);
  const int flags = (access == 0   ? O_RDONLY
                     : access == 1 ? O_WRONLY
                                   : O_RDWR) |
                    O_CLOEXEC | O_NOCTTY;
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
      if (::stat(resolved.HostPath().c_str(), &info) == 0 &&
          (S_ISDIR(info.st_mode) || (access != 0 && IsReadOnly(info)))) {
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
    if (S_ISDIR(mode) || (access != 0 && IsReadOnly(info))) {
      refused = Fail<Handle>(DosError::kAccessDenied);
    } else if (SharingConflict(wanted)) {
      refused = Fail<Handle>(DosError::kAccessDenied, DosError::kSharingViolation);
    }
    if (!refused) {
      ::close(fd);
      return refused;
    }
    return DosResult<Handle>::Ok(Register(fd, wanted, true));
  }
}

DosStatus HostDos::Close(Handle handle) {
  const DosStatus result = DoClose(handle);
  if (trace_.enabled()) {
    trace_.Line("3Eh close handle=" + std::to_string(handle) + " -> " + ResultText(result));
  }
  return result;
}

DosStatus HostDos::DoClose(Handle handle) {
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
  const DosResult<std::uint16_t> result = DoRead(handle, buffer);
  if (trace_.enabled()) {
    trace_.Line("3Fh read handle=" + std::to_string(handle) +
                " count=" + std::to_string(buffer.size()) + " -> " +
                ResultText(result, std::to_string(result.value) + " bytes"));
  }
  return result;
}

DosResult<std::uint16_t> HostDos::DoRead(Handle handle, std::span<std::uint8_t> buffer) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint16_t>(DosError::kInvalidHandle);
  if (file->access == 1) return Fail<std::uint16_t>(DosError::kAccessDenied);
  if (handle == 0) FlushOutput();  // the reader may wait for typed input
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
    if (errno == EINTR) continue;
    const Failure failure =
        HostFailed(errno, HostActivity::kOther, !file->charDevice, file->drive, attempt);
    if (failure.retry) continue;
    return Fail<std::uint16_t>(failure);
  }
}

DosResult<std::uint16_t> HostDos::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  const DosResult<std::uint16_t> result = DoWrite(handle, bytes);
  if (trace_.enabled()) {
    std::string line =
        "40h write handle=" + std::to_string(handle) + " count=" + std::to_string(bytes.size());
    if (handle == 1 || handle == 2) {
      line += " " + TraceBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                bytes.size()));
    }
    trace_.Line(line + " -> " + ResultText(result, std::to_string(result.value) + " bytes"));
  }
  return result;
}

DosResult<std::uint16_t> HostDos::DoWrite(Handle handle, std::span<const std::uint8_t> bytes) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Fail<std::uint16_t>(DosError::kInvalidHandle);
  if (file->access == 0) return Fail<std::uint16_t>(DosError::kAccessDenied);
  const std::size_t count = std::min<std::size_t>(bytes.size(), 0xFFFF);
  if (handle == 1 && file->standard) {
    ConsoleOut(bytes.first(count));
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
  const DosStatus result = DoDelete(path);
  if (trace_.enabled()) trace_.Line("41h delete " + TraceQuote(path) + " -> " + ResultText(result));
  return result;
}

DosStatus HostDos::DoDelete(std::string_view path) {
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
  const DosResult<std::uint32_t> result = DoSeek(handle, method, offset);
  if (trace_.enabled()) {
    const std::string shown = method == SeekMethod::kFromStart
                                  ? std::to_string(static_cast<std::uint32_t>(offset))
                                  : std::to_string(offset);
    trace_.Line("42h seek handle=" + std::to_string(handle) +
                " method=" + std::to_string(static_cast<unsigned>(method)) + " offset=" + shown +
                " -> " + ResultText(result, "position " + std::to_string(result.value)));
  }
  return result;
}

DosResult<std::uint32_t> HostDos::DoSeek(Handle handle, SeekMethod method, std::int32_t offset) {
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
  if (trace_.enabled()) {
    trace_.Line("4400h get device info handle=" + std::to_string(handle) + " -> " +
                ResultText(result, TraceHex(result.value, 4)));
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
  if (trace_.enabled()) {
    trace_.Line("4401h set device info handle=" + std::to_string(handle) +
                " info=" + TraceHex(info, 4) + " -> " + ResultText(result));
  }
  return result;
}

}  // namespace morvalen::machine
