// HostDos: what a failed host call comes to in DOS terms, a critical
// condition put to the handler on vector 24h first.
#include <cerrno>
#include <string>

#include "machine/disk/critical_error_dispatch.h"
#include "machine/disk/host_dos.h"

namespace morvalen::machine {

HostDos::Failure HostDos::HostFailed(int hostErrno, HostActivity activity, bool onDisk,
                                     std::uint8_t drive, int attempt, HostCall call,
                                     std::string_view device) {
  failedCall_ = FailedHostCall{std::string(call.name), std::string(call.path), hostErrno, {}};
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

}  // namespace morvalen::machine
