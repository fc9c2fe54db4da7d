// How a host error becomes a DOS result: a DOS error code with the extended
// error that 59h reports afterwards, or a critical error for the handler on
// vector 24h.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/dos.h"

namespace morvalen::machine {

// What the failing call was doing: running out of space means something
// different while creating a directory entry and while writing data.
enum class HostActivity : std::uint8_t { kOther, kCreating, kWriting };

struct HostFailure {
  DosError error = DosError::kGeneralFailure;     // what the call returns
  DosError extended = DosError::kGeneralFailure;  // what 59h reports
  // Set when the condition is a critical error: the code for the handler on
  // vector 24h (0 write-protected, 2 not ready, 0Ch general failure).
  std::optional<std::uint8_t> criticalCode;
  // Running out of space while writing: a short count, no error.
  bool shortCount = false;
};

HostFailure MapHostError(int hostErrno, HostActivity activity = HostActivity::kOther);

// The error class, suggested action and locus that 59h reports with an
// extended error.
ExtendedError DescribeExtendedError(DosError error);

}  // namespace morvalen::machine
