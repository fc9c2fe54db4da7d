// HostDos: deleting a file by its path (41h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/disk/host_dos.h"
#include "machine/disk/host_file_checks.h"

namespace morvalen::machine {

DosStatus HostDos::Delete(std::string_view path) {
  TakeDivideSignal();
  for (int attempt = 0;; ++attempt) {
    ResolvedPath& resolved = deleteResolved_;
    // The directory part first: a device's name is not looked for.
    resolver_.Resolve(path, Lookup::kDirectory, resolved);
    if (resolved.device) return RefuseDevice(resolved, DosError::kAccessDenied);
    resolver_.LookUpEntry(resolved);
    if (!resolved.DirectoryFound()) {
      const Failure failure = PathFailed(resolved, attempt);
      if (failure.retry) continue;
      return Fail<Nothing>(failure);
    }
    if (resolved.name.empty()) return Fail<Nothing>(DosError::kPathNotFound);
    if (!resolved.existing) return Fail<Nothing>(DosError::kFileNotFound);
    // The look-up's own lstat of the entry when it kept one.
    struct stat scratch;
    const struct stat* entry = resolved.exactEntry ? &*resolved.exactEntry : nullptr;
    if (entry == nullptr &&
        ::fstatat(resolved.At(), resolved.AtPath().c_str(), &scratch, AT_SYMLINK_NOFOLLOW) == 0) {
      entry = &scratch;
    }
    if (entry != nullptr && (S_ISDIR(entry->st_mode) || IsReadOnly(*entry))) {
      return Fail<Nothing>(DosError::kAccessDenied);
    }
    if (::unlinkat(resolved.At(), resolved.AtPath().c_str(), 0) != 0) {
      const int unlinkErrno = errno;  // before the host path is made for the report
      const Failure failure = HostFailed(unlinkErrno, HostActivity::kOther, true, resolved.drive,
                                         attempt, HostCall{"unlink", resolved.HostPath()});
      if (failure.retry) continue;
      return Fail<Nothing>(failure);
    }
    index_.NoteRemoved(resolved.directory(), *resolved.existing);
    return DosOk();
  }
}

}  // namespace morvalen::machine
