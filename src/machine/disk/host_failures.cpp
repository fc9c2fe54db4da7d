// What a failed host call comes to in DOS terms, a critical condition put
// to the handler on vector 24h first.
#include "machine/disk/host_failures.h"

#include <string>

#include "machine/disk/critical_error_dispatch.h"

namespace morvalen::machine {

HostFailures::Failure HostFailures::HostFailed(int hostErrno, HostActivity activity, bool onDisk,
                                               std::uint8_t drive, int attempt, HostCall call,
                                               std::string_view device, DirectoryIndex& index,
                                               TraceLog& trace, const InterruptVector& handler) {
  failedCall_ = FailedHostCall{std::string(call.name), std::string(call.path), hostErrno, {}};
  const HostFailure mapped = MapHostError(hostErrno, activity);
  Failure failure{false, mapped.error, mapped.extended, mapped.shortCount};
  if (!mapped.criticalCode) return failure;
  // The handler may wait for the user, who may change the disk meanwhile:
  // the operation looks at its directories again from here on.
  index.ForgetStepStamps();
  const CriticalError critical = onDisk ? DiskCriticalError(*mapped.criticalCode, drive)
                                        : DeviceCriticalError(*mapped.criticalCode, device);
  // While the handler runs, 59h tells of the device failure (19 + code).
  lastError_ = static_cast<DosError>(19 + *mapped.criticalCode);
  if (trace.enabled()) {
    trace.Line("24h critical error code=" + TraceHex(critical.code, 2) +
               (onDisk ? std::string(" drive ") + static_cast<char>('A' + drive) + ":"
                       : " device " + critical.deviceName));
  }
  const std::optional<CriticalAction> action = EnterCriticalHandler(handler, critical);
  failure.retry = action == CriticalAction::kRetry && attempt + 1 < kCriticalAttempts;
  // Ignore is answered as Fail: the host call did not happen, and reporting
  // success would hide the failure.
  failure.error = DosError::kFailOnInt24;
  failure.extended = DosError::kFailOnInt24;
  return failure;
}

}  // namespace morvalen::machine
