// The run-time error numbers (1..255) that the run-time raises, each under
// its one name. Their texts are in the message table.
#pragma once

#include "core/raise_error.h"

namespace morvalen::error {

// Names the codes handed to RaiseError, so that callers such as the line editor use one number for
// each condition. The values ascend with gaps, so a code cannot serve as a dense index. All stay
// within 1..255, apart from the break and fatal codes that share currentErrorCode.
inline constexpr ErrorCode kIllegalFunctionCall = 5;
// The integer scanner returns this or kTypeMismatch in ScannedItem::error, where 0 means success.
inline constexpr ErrorCode kOverflow = 6;
inline constexpr ErrorCode kOutOfMemory = 7;
inline constexpr ErrorCode kDivisionByZero = 11;
inline constexpr ErrorCode kTypeMismatch = 13;
inline constexpr ErrorCode kOutOfStringSpace = 14;
inline constexpr ErrorCode kDeviceTimeout = 24;
inline constexpr ErrorCode kDeviceFault = 25;
inline constexpr ErrorCode kOutOfPaper = 27;
inline constexpr ErrorCode kBadFileNameOrNumber = 52;
inline constexpr ErrorCode kFileNotFound = 53;
inline constexpr ErrorCode kBadFileMode = 54;
inline constexpr ErrorCode kFileAlreadyOpen = 55;
inline constexpr ErrorCode kFieldStatementActive = 56;
inline constexpr ErrorCode kDeviceIoError = 57;
inline constexpr ErrorCode kBadRecordLength = 59;
inline constexpr ErrorCode kDiskFull = 61;
// Raised by LineEditor::EndOfInput when a read of redirected standard input fails or yields no
// byte.
inline constexpr ErrorCode kInputPastEnd = 62;
inline constexpr ErrorCode kBadRecordNumber = 63;
inline constexpr ErrorCode kBadFileName = 64;
inline constexpr ErrorCode kTooManyFiles = 67;
inline constexpr ErrorCode kDeviceUnavailable = 68;
inline constexpr ErrorCode kPermissionDenied = 70;
inline constexpr ErrorCode kDiskNotReady = 71;
inline constexpr ErrorCode kDiskMediaError = 72;
inline constexpr ErrorCode kAdvancedFeatureUnavailable = 73;
inline constexpr ErrorCode kPathFileAccessError = 75;
inline constexpr ErrorCode kPathNotFound = 76;

}  // namespace morvalen::error
