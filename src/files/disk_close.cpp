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

void WriteOut(Runtime& rt, FileEntry& entry) {
  machine::Dos& dos = rt.dos();
  if (entry.Has(FlagTruncatePending)) {
    entry.flags = static_cast<std::uint8_t>(entry.flags & ~FlagTruncatePending);
    // A write of no bytes cuts the file at the current position.
    if (!dos.Write(entry.handle, {})) ReleaseAndRaise(rt, false);
  }
  if (entry.bufferPosition != 0) {
    const std::uint16_t count = std::exchange(entry.bufferPosition, std::uint16_t{0});
    const auto pending = entry.recordBuffer().first(count);
    const auto written = dos.Write(entry.handle, pending);
    if (!written) ReleaseAndRaise(rt, false);
    if (ShortWrite(entry, pending.size(), written.value)) {
      ReleaseInFlight(rt);
      RaiseError(rt, error::kDiskFull);
    }
  }
  // A refused move to the end ends the close like the other write-out
  // failures: the file is released, so closing all files always gets on.
  if (!dos.Seek(entry.handle, machine::SeekMethod::kFromEnd, 0)) {
    ReleaseInFlight(rt);
    RaiseError(rt, error::kBadRecordNumber);
  }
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
