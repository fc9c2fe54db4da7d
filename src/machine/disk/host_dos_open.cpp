// HostDos: creating (3Ch) and opening (3Dh) a file by its path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/disk/host_dos.h"
#include "machine/disk/host_file_checks.h"

namespace morvalen::machine {
namespace {

constexpr DosError kInvalidAccessCode = static_cast<DosError>(12);

}  // namespace

void HostDos::ResolveForCreate(std::string_view path, ResolvedPath& resolved) {
  // The directory's index tells whether the name exists (in any case): the
  // stat that keeps the index valid is the only look-up before the create
  // on the common road. A device's name is not looked for.
  resolver_.Resolve(path, Lookup::kDirectory, resolved);
  if (!resolved.device) resolver_.LookUpInIndex(resolved);
}

const struct stat* HostDos::EntryToReplace(const ResolvedPath& resolved, struct stat& scratch) {
  if (resolved.exactEntry) return &*resolved.exactEntry;  // the look-up's own lstat of this entry
  if (resolved.existing &&
      ::fstatat(resolved.At(), resolved.AtPath().c_str(), &scratch, AT_SYMLINK_NOFOLLOW) == 0) {
    return &scratch;
  }
  return nullptr;
}

int HostDos::CreateHostFile(const ResolvedPath& resolved, bool replacing, std::uint16_t attribute) {
  const mode_t mode = (attribute & 0x01) != 0 ? 0444 : 0666;
  // A name believed free is taken only if it still is; an entry that has
  // come meanwhile is judged as an existing one on the next attempt.
  const int fresh = replacing ? 0 : O_EXCL;
  return ::openat(
      resolved.At(), resolved.AtPath().c_str(),
      O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | fresh, mode);
}

bool HostDos::GiveUpOwnDescriptors(int hostErrno) {
  if (hostErrno != EMFILE && hostErrno != ENFILE) return false;
  // Both give up what they hold, whichever held any.
  const bool resolverGaveUp = resolver_.GiveUpDescriptors();
  const bool indexGaveUp = index_.GiveUpDescriptors();
  return resolverGaveUp || indexGaveUp;
}

HostDos::Failure HostDos::HostFailed(int hostErrno, HostActivity activity, bool onDisk,
                                     std::uint8_t drive, int attempt, HostCall call,
                                     std::string_view device) {
  return failures_.HostFailed(hostErrno, activity, onDisk, drive, attempt, call, device, index_,
                              trace_, vectors_[0x24]);
}

HostDos::Failure HostDos::PathFailed(const ResolvedPath& resolved, int attempt) {
  // A directory part not found: the operation's later calls look again.
  index_.ForgetStepStamps();
  // A listing refused for want of a descriptor: the machine's own go
  // first, and the call is tried once more without them.
  if (attempt + 1 < kCriticalAttempts && GiveUpOwnDescriptors(resolved.hostErrno)) {
    return Failure{true, DosError::kNone, DosError::kNone, false};
  }
  if (resolved.hostErrno != 0) {
    // A directory the host would not list names the listing (opendir) as
    // the call that failed; a directory it would not look at is found again
    // at the end of the run.
    const int e = resolved.hostErrno;
    const bool listing =
        (e == EMFILE || e == ENFILE || e == ENOMEM) && !index_.listErrorDirectory().empty();
    const HostCall call = listing ? HostCall{"opendir", index_.listErrorDirectory()} : HostCall{};
    return HostFailed(e, HostActivity::kOther, true, resolved.drive, attempt, call);
  }
  return Failure{false, DosError::kPathNotFound, DosError::kPathNotFound, false};
}

bool HostDos::ReplacedFileUsable(int fd) {
  // The entry replaced may have changed type since it was looked at.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !IsUsableFileType(opened.st_mode)) return false;
  if (S_ISCHR(opened.st_mode)) ClearNonBlocking(fd);
  return true;
}

void HostDos::NoteCreated(const ResolvedPath& resolved, OpenFile& file) {
  if (!resolved.existing) {
    // A new regular file: what Identify would find is known, but for its
    // device and inode.
    index_.NoteCreated(resolved.directory(), resolved.name);
    file.identified = false;
    file.positioned = true;
  } else {
    // Meant to replace a file; should that file have gone meanwhile, the
    // directory has changed.
    index_.ForgetStepStamp(resolved.directory());
  }
}

int HostDos::OpenFlags(std::uint8_t access) {
  const int mode = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  return mode | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
}

DosResult<Handle> HostDos::Create(std::string_view path, std::uint16_t attribute) {
  TakeDivideSignal();
  for (int attempt = 0;; ++attempt) {
    ResolvedPath& resolved = createResolved_;
    ResolveForCreate(path, resolved);
    // A device's path needs its directory as a file's does.
    if (!resolved.DirectoryFound()) {
      const Failure failure = PathFailed(resolved, attempt);
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    if (resolved.device) {
      std::optional<DosResult<Handle>> opened = OpenDevice(resolved, *resolved.device, 2, attempt);
      if (!opened) continue;
      return *opened;
    }
    if (resolved.name.empty()) return Fail<Handle>(DosError::kPathNotFound);
    struct stat scratch;  // filled only when the look-up kept no lstat of the entry
    const struct stat* const entry = EntryToReplace(resolved, scratch);
    const bool exists = entry != nullptr;
    if (exists && RefusesAccess(*entry, true)) return RefuseEntry(resolved.HostPath(), *entry);
    OpenFile wanted;
    wanted.access = 2;
    wanted.drive = resolved.drive;
    if (exists) {
      wanted.device = static_cast<std::uint64_t>(entry->st_dev);
      wanted.inode = static_cast<std::uint64_t>(entry->st_ino);
      if (handles_.SharingConflict(wanted)) {
        return Fail<Handle>(DosError::kAccessDenied, DosError::kSharingViolation);
      }
    }
    const int fd = CreateHostFile(resolved, exists, attribute);
    if (fd < 0) {
      const int createErrno = errno;
      // The machine's own descriptors go first, and the create is tried
      // once more without them.
      if (GiveUpOwnDescriptors(createErrno)) continue;
      if (createErrno == EEXIST || createErrno == ELOOP) {
        struct stat found {};
        if (::fstatat(resolved.At(), resolved.AtPath().c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            RefusesAccess(found, true)) {
          return RefuseEntry(resolved.HostPath(), found);
        }
        if (createErrno == EEXIST && attempt + 1 < kCriticalAttempts) {
          index_.ForgetStepStamps();
          continue;
        }
      }
      const Failure failure = HostFailed(createErrno, HostActivity::kCreating, true, resolved.drive,
                                         attempt, HostCall{"open", resolved.HostPath()});
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    if (exists && !ReplacedFileUsable(fd)) {
      ::close(fd);
      return Fail<Handle>(DosError::kAccessDenied);
    }
    NoteCreated(resolved, wanted);
    return DosResult<Handle>::Ok(handles_.Register(fd, wanted));
  }
}

DosResult<Handle> HostDos::Open(std::string_view path, std::uint8_t openMode) {
  TakeDivideSignal();
  const auto access = static_cast<std::uint8_t>(openMode & 0x07);
  const auto sharing = static_cast<std::uint8_t>((openMode >> 4) & 0x07);
  if (access > 2 || sharing > 4) return Fail<Handle>(kInvalidAccessCode);
  const int flags = OpenFlags(access);
  for (int attempt = 0;; ++attempt) {
    // The host is asked first: on the common road the entry with exactly the
    // name's bytes exists, and the open itself is the look-up. The checks
    // that need the file's mode and identity follow on the open descriptor.
    ResolvedPath& resolved = openResolved_;
    resolver_.Resolve(path, Lookup::kDirectory, resolved);
    // A device's path needs its directory as a file's does.
    if (!resolved.DirectoryFound()) {
      const Failure failure = PathFailed(resolved, attempt);
      if (failure.retry) continue;
      return Fail<Handle>(failure);
    }
    if (resolved.device) {
      std::optional<DosResult<Handle>> opened =
          OpenDevice(resolved, *resolved.device, access, attempt);
      if (!opened) continue;
      return *opened;
    }
    if (resolved.name.empty()) return Fail<Handle>(DosError::kPathNotFound);
    int fd = ::openat(resolved.At(), resolved.AtPath().c_str(), flags);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
      // No entry with exactly these bytes: the directory's index tells of a
      // case variant.
      resolver_.LookUpAfterExactMiss(resolved);
      if (!resolved.DirectoryFound()) {
        const Failure failure = PathFailed(resolved, attempt);
        if (failure.retry) continue;
        return Fail<Handle>(failure);
      }
      if (!resolved.existing) return Fail<Handle>(DosError::kFileNotFound);
      fd = ::openat(resolved.At(), resolved.AtPath().c_str(), flags);
    }
    if (fd < 0) {
      const int openErrno = errno;
      // The machine's own descriptors go first, and the open is tried once
      // more without them.
      if (GiveUpOwnDescriptors(openErrno)) continue;
      // The refusals that do not depend on the host's answer come first, as
      // they would if the entry had been looked at before the open.
      struct stat info {};
      if (::fstatat(resolved.At(), resolved.AtPath().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          RefusesAccess(info, access != 0)) {
        return RefuseEntry(resolved.HostPath(), info);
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
    return AcceptOpened(wanted, resolved);
  }
}

DosResult<Handle> HostDos::AcceptOpened(OpenFile& wanted, const ResolvedPath& resolved) {
  // The checks that need the file's mode and identity, on the open
  // descriptor.
  const auto mode = static_cast<mode_t>(OpenHandles::Identify(wanted));
  DosResult<Handle> refused = DosResult<Handle>::Ok(0);
  if (RefusesAccess(mode, wanted.access != 0)) {
    // What the refusal tells of the entry needs its mode alone.
    struct stat info {};
    info.st_mode = mode;
    refused = RefuseEntry(resolved.HostPath(), info);
  } else if (handles_.SharingConflict(wanted)) {
    refused = Fail<Handle>(DosError::kAccessDenied, DosError::kSharingViolation);
  }
  if (!refused) {
    ::close(wanted.fd);
    return refused;
  }
  if (S_ISCHR(mode)) ClearNonBlocking(wanted.fd);
  return DosResult<Handle>::Ok(handles_.Register(wanted.fd, wanted, true));
}

DosResult<Handle> HostDos::RefuseEntry(std::string_view hostPath, const struct stat& info) {
  failures_.NoteFailedCall(
      FailedHostCall{"open", std::string(hostPath), 0, RefusedEntryKind(info)});
  return Fail<Handle>(DosError::kAccessDenied);
}

}  // namespace morvalen::machine
