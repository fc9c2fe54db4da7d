// What a failed host call comes to in DOS terms: the DOS error and the
// extended error 59h tells of, a critical condition put to the handler on
// vector 24h first, and the last host call that failed, for the host's line
// at the end of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "machine/diagnosis/diagnosis.h"
#include "machine/disk/host_errors.h"
#include "machine/dos.h"
#include "machine/paths/paths.h"
#include "machine/trace/trace.h"
#include "machine/vectors.h"

namespace morvalen::machine {

class HostFailures {
 public:
  // A critical error answered with "retry" is tried this often in all.
  static constexpr int kCriticalAttempts = 3;

  // What a failed host call comes to, after a critical condition has been
  // through the handler on vector 24h.
  struct Failure {
    bool retry = false;  // the handler asked to try the host call again
    DosError error = DosError::kGeneralFailure;
    DosError extended = DosError::kGeneralFailure;
    bool shortCount = false;
  };

  // `call` is the host call that failed; it is noted as the last one.
  // `device` names the character device of a failure not on disk. A
  // critical condition makes `index` look at its directories again, is
  // traced, and goes to `handler`.
  Failure HostFailed(int hostErrno, HostActivity activity, bool onDisk, std::uint8_t drive,
                     int attempt, HostCall call, std::string_view device, DirectoryIndex& index,
                     TraceLog& trace, const InterruptVector& handler);

  template <typename T>
  DosResult<T> Fail(DosError error, DosError extended) {
    lastError_ = extended;
    return DosResult<T>::Fail(error);
  }
  template <typename T>
  DosResult<T> Fail(DosError error) {
    return Fail<T>(error, error);
  }
  template <typename T>
  DosResult<T> Fail(const Failure& failure) {
    return Fail<T>(failure.error, failure.extended);
  }

  // The error 59h tells of.
  DosError lastError() const { return lastError_; }
  void SetLastError(DosError error) { lastError_ = error; }
  // The last host call that failed, if one did.
  const std::optional<FailedHostCall>& lastFailedCall() const { return failedCall_; }
  void NoteFailedCall(FailedHostCall call) { failedCall_ = std::move(call); }

 private:
  DosError lastError_ = DosError::kNone;
  std::optional<FailedHostCall> failedCall_;
};

}  // namespace morvalen::machine
