// Writing one record of a file opened in random or byte mode: the checks in
// their order, then the driver's transfer. Every record of a file passes
// here, so it is inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/find_open_file.h"

namespace morvalen {

// Writes `data` (at most the record length) as record `recordNumber` (from
// 1) of file `fileNumber`, straight from the caller's bytes. Failures raise.
inline void WriteRecord(Runtime& rt, std::int16_t fileNumber, std::int32_t recordNumber,
                        std::span<const std::uint8_t> data) {
  // The longest transfer: its length is a 16-bit count.
  constexpr std::size_t kMaxTransferLength = 0xFFFF;
  if (recordNumber <= 0) RaiseError(rt, error::kBadRecordNumber);
  FileEntry* entry = FindOpenFile(rt, fileNumber);
  if (entry == nullptr) RaiseError(rt, error::kBadFileNameOrNumber);
  if (entry->Is(FileMode::kRandom)) {
    // A record length is a 16-bit count: a longer record is refused here too.
    if (data.size() > entry->recordLength) RaiseError(rt, error::kBadRecordLength);
    if (entry->Has(FlagLayoutDeclared)) RaiseError(rt, error::kFieldStatementActive);
  } else {
    if (!entry->Is(FileMode::kBinary)) RaiseError(rt, error::kBadFileMode);
    // The length is a 16-bit count; more than that is no record of any file.
    if (data.size() > kMaxTransferLength) RaiseError(rt, error::kBadRecordLength);
  }
  DiskRecordTransfer(rt, *entry, recordNumber, data);
}

}  // namespace morvalen
