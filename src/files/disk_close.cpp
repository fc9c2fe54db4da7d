// The disk driver's close: what an output or append file writes out before
// its handle is closed, and the failures of a close.
#include <utility>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/in_flight.h"

namespace morvalen {

void ReleaseInFlightAndRaise(Runtime& rt, bool charDevice) {
  ReleaseInFlight(rt);
  RaiseTransferFailure(rt, charDevice);
}

namespace {

// An output file that was never written is cut at the current position by a
// write of no bytes.
void TruncateIfPending(Runtime& rt, FileEntry& entry) {
  if (!entry.Has(FlagTruncatePending)) return;
  entry.flags = static_cast<std::uint8_t>(entry.flags & ~FlagTruncatePending);
  if (!rt.dos().Write(entry.handle, {})) ReleaseInFlightAndRaise(rt, false);
}

// The bytes still in the record buffer go to the file; a short write is a
// full disk.
void WriteBuffered(Runtime& rt, FileEntry& entry) {
  if (entry.bufferPosition == 0) return;
  const std::uint16_t count = std::exchange(entry.bufferPosition, std::uint16_t{0});
  const auto pending = entry.recordBuffer().first(count);
  const auto written = rt.dos().Write(entry.handle, pending);
  if (!written) ReleaseInFlightAndRaise(rt, false);
  if (ShortWrite(entry, pending.size(), written.value)) {
    ReleaseInFlight(rt);
    RaiseError(rt, error::kDiskFull);
  }
}

// A refused move to the end ends the close like the other write-out
// failures: the file is released, so closing all files always gets on.
void SeekToEnd(Runtime& rt, const FileEntry& entry) {
  if (rt.dos().Seek(entry.handle, machine::SeekMethod::kFromEnd, 0)) return;
  ReleaseInFlight(rt);
  RaiseError(rt, error::kBadRecordNumber);
}

}  // namespace

void DiskWriteOut(Runtime& rt, FileEntry& entry) {
  TruncateIfPending(rt, entry);
  WriteBuffered(rt, entry);
  SeekToEnd(rt, entry);
}

}  // namespace morvalen
