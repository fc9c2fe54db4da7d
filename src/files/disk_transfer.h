// The disk driver's record transfer: the caller's bytes go to DOS in place,
// at the record's offset, in one write. Every record of a file passes
// through it, so it is inline; a short write leaves through
// ReleaseShortTransfer.
#pragma once

#include <cstdint>
#include <span>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/dos_failures.h"
#include "files/file_entry.h"

namespace morvalen {

// Whether a write of `asked` bytes that wrote `written` came back short: a
// full disk, or a device that did not take the bytes. A console-output
// device may write one byte fewer.
inline bool ShortWrite(const FileEntry& entry, std::size_t asked, std::uint16_t written) {
  const std::size_t allowed = entry.Has(FlagConsoleOut) && asked > 0 ? asked - 1 : asked;
  return written < allowed;
}

// A record that DOS wrote short: the entry is released (its handle closed,
// the entry out of the table), then 57 "Device I/O error" on a character
// device, 61 "Disk full" on a disk file.
[[noreturn]] void ReleaseShortTransfer(Runtime& rt, const FileEntry& entry);

// Writes `data` as record `recordNumber` (1 or more) of `entry`.
inline void DiskRecordTransfer(Runtime& rt, FileEntry& entry, std::int32_t recordNumber,
                               std::span<const std::uint8_t> data) {
  constexpr std::uint64_t kOffsetLimit = std::uint64_t{1} << 32;
  entry.currentRecord = recordNumber - 1;
  entry.bufferPosition = 0;
  const std::uint64_t offset =
      static_cast<std::uint64_t>(entry.currentRecord) * std::uint64_t{entry.recordLength};
  if (offset >= kOffsetLimit) RaiseError(rt, error::kBadRecordNumber);

  // DOS is reached through `rt` at each call: a reference kept across both
  // calls would hold one more register for every record.
  if (entry.Has(FlagCharDevice)) {
    entry.deviceByteCount += static_cast<std::uint32_t>(data.size());
  } else if (!rt.dos().Seek(entry.handle, machine::SeekMethod::kFromStart,
                            static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)))) {
    RaiseError(rt, error::kBadRecordNumber);
  }

  // An empty record writes nothing: a DOS write of no bytes would cut the
  // file at the record.
  std::uint16_t written = 0;
  if (!data.empty()) {
    const auto result = rt.dos().Write(entry.handle, data);
    if (!result) RaiseTransferFailure(rt, entry.Has(FlagCharDevice));
    written = result.value;
  }

  // The record after it is current; `recordNumber` is at most 2^31 - 1, so
  // its number stays in range.
  entry.currentRecord = recordNumber;
  entry.flags |= FlagMoreData;

  if (ShortWrite(entry, data.size(), written)) ReleaseShortTransfer(rt, entry);
}

}  // namespace morvalen
