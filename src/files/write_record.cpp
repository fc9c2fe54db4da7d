// Writing one record: the checks in their order, then the driver's transfer.
#include "files/write_record.h"

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/find_open_file.h"

namespace morvalen {

namespace {

constexpr std::size_t kMaxTransferLength = 0xFFFF;

}  // namespace

void WriteRecord(Runtime& rt, std::int16_t fileNumber, std::int32_t recordNumber,
                 std::span<const std::uint8_t> data) {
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
