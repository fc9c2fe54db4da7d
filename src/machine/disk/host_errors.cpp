#include "machine/disk/host_errors.h"

#include <cerrno>

namespace morvalen::machine {

HostFailure MapHostError(int hostErrno, HostActivity activity) {
  auto plain = [](DosError error) { return HostFailure{error, error, std::nullopt, false}; };
  auto critical = [](std::uint8_t code) {
    return HostFailure{DosError::kFailOnInt24, DosError::kFailOnInt24, code, false};
  };
  switch (hostErrno) {
    case ENOENT:
      // A create makes a missing last component: what is missing is the
      // directory (removed since it was looked at).
      return plain(activity == HostActivity::kCreating ? DosError::kPathNotFound
                                                       : DosError::kFileNotFound);
    case ENOTDIR:
      return plain(DosError::kPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return plain(DosError::kAccessDenied);
    case EMFILE:
    case ENFILE:
      return plain(DosError::kTooManyOpenFiles);
    case ENOMEM:
      return plain(DosError::kNotEnoughMemory);
    case EFBIG:  // the file size limit: SIGXFSZ is ignored
    case ENOSPC:
    case EDQUOT:
      if (activity == HostActivity::kWriting) {
        return HostFailure{DosError::kNone, DosError::kNone, std::nullopt, true};
      }
      if (activity == HostActivity::kCreating) {
        return HostFailure{DosError::kAccessDenied, DosError::kCannotMake, std::nullopt, false};
      }
      return plain(DosError::kGeneralFailure);
    case EROFS:
      return critical(0x00);
    case EIO:
      return critical(0x0C);
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return critical(0x02);
    default:
      return plain(DosError::kGeneralFailure);
  }
}

ExtendedError DescribeExtendedError(DosError error) {
  // Classes: 1 out of resource, 3 authorization, 8 not found, 10 locked,
  // 11 media, 13 unknown. Actions: 2 retry later, 3 ask the user, 4 abort.
  // Locus: 1 unknown, 2 block device.
  switch (error) {
    case DosError::kNone:
      return {};
    case DosError::kFileNotFound:
    case DosError::kPathNotFound:
    case DosError::kNoMoreFiles:
      return {error, 8, 3, 2};
    case DosError::kTooManyOpenFiles:
      return {error, 1, 4, 1};
    case DosError::kAccessDenied:
      return {error, 3, 3, 2};
    case DosError::kSharingViolation:
    case DosError::kLockViolation:
      return {error, 10, 2, 2};
    case DosError::kCannotMake:
      return {error, 1, 4, 2};
    case DosError::kInvalidDrive:
      return {error, 8, 3, 2};
    default:
      return {error, 13, 4, 1};
  }
}

}  // namespace morvalen::machine
