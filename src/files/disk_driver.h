// The disk-file driver: open, record transfer and close of a file whose
// device code is 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/runtime.h"
#include "files/disk_transfer.h"
#include "files/file_entry.h"
#include "files/file_table.h"
#include "files/in_flight.h"
#include "files/mode_word.h"

namespace morvalen {

// Opens `path`, the path in PathBuffer, as file `fileNumber`. `recordLength`
// is -1 when none was given.
void DiskOpen(Runtime& rt, std::uint8_t fileNumber, std::int16_t recordLength, ModeWord modeWord,
              std::string_view path);

// An output or append file writes out what it holds before its close.
void DiskWriteOut(Runtime& rt, FileEntry& entry);

// A failed write-out or close: the entry in flight is released all the same
// (its handle closed again, the entry out of the table), then the failure
// is raised.
[[noreturn]] void ReleaseInFlightAndRaise(Runtime& rt, bool charDevice);

// Closes `entry` and removes it from the file table. Every file closed
// passes here: it is inline.
inline void DiskClose(Runtime& rt, FileEntry& entry) {
  const std::uint8_t fileNumber = entry.fileNumber;
  const bool charDevice = entry.Has(FlagCharDevice);
  EntryInFlightScope inFlight(rt, fileNumber);

  if (!charDevice && (entry.Is(FileMode::kOutput) || entry.Is(FileMode::kAppend))) {
    DiskWriteOut(rt, entry);
  }
  if (!rt.dos().Close(entry.handle)) ReleaseInFlightAndRaise(rt, charDevice);
  rt.files.Remove(fileNumber);
}

}  // namespace morvalen
