// The critical-error handler (interrupt 24h).
#include "files/critical_error_handler.h"

#include "core/error_numbers.h"
#include "core/runtime.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/in_flight.h"

namespace morvalen {

namespace {

// The critical error codes the handler tells apart.
constexpr std::uint8_t kWriteProtected = 0x00;
constexpr std::uint8_t kUnknownUnit = 0x01;
constexpr std::uint8_t kNotReady = 0x02;
constexpr std::uint8_t kUnknownMedia = 0x07;
constexpr std::uint8_t kOutOfPaper = 0x09;
constexpr std::uint8_t kWriteFault = 0x0A;

// Marks the disk reset for as long as it runs.
class DiskResetScope {
 public:
  explicit DiskResetScope(FileTable& files) : files_(files) { files_.resettingDisks = true; }
  ~DiskResetScope() { files_.resettingDisks = false; }
  // A copy's destructor would clear the flag while the reset is still running.
  DiskResetScope(const DiskResetScope&) = delete;
  DiskResetScope& operator=(const DiskResetScope&) = delete;

 private:
  FileTable& files_;
};

DeviceError DescribeFailure(const machine::CriticalError& failure) {
  DeviceError error;
  error.code = failure.code;
  // Drive 0 is A, so drive 2 gives "C:".
  if (failure.onDisk) {
    error.name = {static_cast<char>('A' + failure.drive), ':'};
  } else {
    error.name = failure.deviceName;
    // The name is made exactly eight bytes: "PRN" gains five spaces, and a longer name is cut.
    error.name.resize(8, ' ');
  }
  return error;
}

}  // namespace

ErrorCode CriticalErrorCode(const machine::CriticalError& failure, bool sharingViolation) {
  // A sharing violation wins over whatever the failure code says.
  if (sharingViolation) return error::kPermissionDenied;
  switch (failure.code) {
    case kWriteProtected:
      return error::kPermissionDenied;
    case kUnknownUnit:
      return error::kDeviceUnavailable;
    case kOutOfPaper:
      return error::kOutOfPaper;
    case kWriteFault:
      return error::kDeviceFault;
    case kNotReady:
      return failure.onDisk ? error::kDiskNotReady : error::kDeviceTimeout;
    case kUnknownMedia:
      // Off a disk this code falls through to the general device I/O error.
      if (failure.onDisk) return error::kDiskMediaError;
      break;
    default:
      break;
  }
  return error::kDeviceIoError;
}

machine::CriticalAction CriticalErrorHandler(Runtime& rt, const machine::CriticalError& failure) {
  FileTable& files = rt.files;
  // A failure of the disk reset below: let DOS ignore it and go on.
  if (files.resettingDisks) return machine::CriticalAction::kIgnore;

  // A failure inside this reset enters the handler again, which returns "ignore" at the check
  // above. The flag drops at the closing brace, so failures in the later steps are not ignored.
  if (failure.code == kWriteProtected) {
    DiskResetScope resetting(files);
    rt.dos().DiskReset();
  }

  // Asked before the release below, whose own DOS calls could replace the extended error.
  const bool sharingViolation = SharingViolationReported(rt);
  // The result is dropped. A handler that abandons the call leaves DOS unstable until a function
  // above 0Ch is called, and this is one.
  rt.dos().Version();
  files.lastDeviceError = DescribeFailure(failure);

  ReleaseInFlight(rt);
  RaiseError(rt, CriticalErrorCode(failure, sharingViolation));
}

// The lambda holds `rt` by reference, so the runtime must outlive the installed vector.
machine::InterruptVector CriticalErrorVector(Runtime& rt) {
  return machine::InterruptVector{
      kRuntimeCodeSegment, kCriticalErrorHandlerOffset,
      [&rt](const machine::CriticalError& failure) { return CriticalErrorHandler(rt, failure); }};
}

}  // namespace morvalen
