// How a DOS failure of a file operation becomes a run-time error.
#include "files/dos_failures.h"

#include "core/error_numbers.h"
#include "core/runtime.h"

namespace morvalen {

std::uint8_t DosMajorVersion(const Runtime& rt) {
  return rt.frame.dosMajorVersion;
}

bool SharingViolationReported(Runtime& rt) {
  // Tested first, so an older DOS never gets the 59h call; a refusal there always becomes 75.
  if (DosMajorVersion(rt) < 3) return false;
  const machine::DosError extended = rt.dos().GetExtendedError().error;
  return extended == machine::DosError::kSharingViolation ||
         extended == machine::DosError::kLockViolation;
}

// Call it right after the failure, before another DOS call can replace the extended error.
ErrorCode AccessDeniedError(Runtime& rt) {
  return SharingViolationReported(rt) ? error::kPermissionDenied : error::kPathFileAccessError;
}

void MapAccessDenied(Runtime& rt) {
  RaiseError(rt, AccessDeniedError(rt));
}

void RaiseTransferFailure(Runtime& rt, bool charDevice) {
  // RaiseError does not return, so a device failure never reaches the sharing check below.
  if (charDevice) RaiseError(rt, error::kDeviceIoError);
  MapAccessDenied(rt);
}

}  // namespace morvalen
