// How a DOS failure of a file operation becomes a run-time error.
#include "files/dos_failures.h"

#include "core/error_numbers.h"
#include "core/runtime.h"

namespace morvalen {

std::uint8_t DosMajorVersion(const Runtime& rt) {
  return rt.frame.dosMajorVersion;
}

ErrorCode AccessDeniedError(Runtime& rt) {
  if (DosMajorVersion(rt) < 3) return error::kPathFileAccessError;
  const machine::DosError extended = rt.dos().GetExtendedError().error;
  if (extended == machine::DosError::kSharingViolation ||
      extended == machine::DosError::kLockViolation) {
    return error::kPermissionDenied;
  }
  return error::kPathFileAccessError;
}

void MapAccessDenied(Runtime& rt) {
  RaiseError(rt, AccessDeniedError(rt));
}

void RaiseTransferFailure(Runtime& rt, bool charDevice) {
  if (charDevice) RaiseError(rt, error::kDeviceIoError);
  MapAccessDenied(rt);
}

}  // namespace morvalen
