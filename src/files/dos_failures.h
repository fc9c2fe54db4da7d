// How a DOS failure of a file operation becomes a run-time error.
#pragma once

#include "core/raise_error.h"

namespace morvalen {

struct Runtime;

// On DOS 3 and later: whether DOS's extended error (59h) is a sharing or
// lock violation. Before DOS 3 there is no extended error to ask for.
bool SharingViolationReported(Runtime& rt);

// For an access-denied (or otherwise failed) call on a disk file: 70
// "Permission denied" for a sharing or lock violation (DOS 3 and later ask
// DOS for the extended error), 75 "Path/File access error" otherwise.
ErrorCode AccessDeniedError(Runtime& rt);
[[noreturn]] void MapAccessDenied(Runtime& rt);

// A failed read, write or close: 57 "Device I/O error" on a character device,
// MapAccessDenied on a disk file.
[[noreturn]] void RaiseTransferFailure(Runtime& rt, bool charDevice);

// DOS's major version as start-up recorded it.
std::uint8_t DosMajorVersion(const Runtime& rt);

}  // namespace morvalen
