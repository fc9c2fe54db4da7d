// The disk driver's close: an output or append file writes out what it holds,
// then the handle is closed and the entry leaves the table.
#include <utility>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/in_flight.h"

namespace morvalen {

namespace {

// A failed write-out or close: the handle is closed again and the entry
// removed all the same, then the failure is raised.
[[noreturn]] void ReleaseAndRaise(Runtime& rt, bool charDevice) {
  ReleaseInFlight(rt);
  RaiseTransferFailure(rt, charDevice);
}

// An output file that was never written is cut at the current position by a
// write of no bytes.
void TruncateIfPending(Runtime& rt, FileEntry& entry) {
  if (!entry.Has(FlagTruncatePending)) return;
  entry.flags = static_cast<std::uint8_t>(entry.flags & ~FlagTruncatePending);
  if (!rt.dos().Write(entry.handle, {})) ReleaseAndRaise(rt, false);
}

// The bytes still in the record buffer go to the file; a short write is a
// full disk.
void WriteBuffered(Runtime& rt, FileEntry& entry) {
  if (entry.bufferPosition == 0) return;
  const std::uint16_t count = std::exchange(entry.bufferPosition, std::uint16_t{0});
  const auto pending = entry.recordBuffer().first(count);
  const auto written = rt.dos().Write(entry.handle, pending);
  if (!written) ReleaseAndRaise(rt, false);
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

void WriteOut(Runtime& rt, FileEntry& entry) {
  TruncateIfPending(rt, entry);
  WriteBuffered(rt, entry);
  SeekToEnd(rt, entry);
}

}  // namespace

void DiskClose(Runtime& rt, FileEntry& entry) {
  const std::uint8_t fileNumber = entry.fileNumber;
  const bool charDevice = entry.Has(FlagCharDevice);
  EntryInFlightScope inFlight(rt, fileNumber);

  if (!charDevice && (entry.Is(FileMode::kOutput) || entry.Is(FileMode::kAppend))) {
    WriteOut(rt, entry);
  }
  if (!rt.dos().Close(entry.handle)) ReleaseAndRaise(rt, charDevice);
  rt.files.Remove(fileNumber);
}

}  // namespace morvalen
