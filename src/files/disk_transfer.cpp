// The disk driver's record transfer: the caller's bytes go to DOS in place,
// at the record's offset, in one write.
#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/in_flight.h"

namespace morvalen {

namespace {

constexpr std::int64_t kRecordIndexLimit = std::int64_t{1} << 31;
constexpr std::uint64_t kOffsetLimit = std::uint64_t{1} << 32;

}  // namespace

// Whether DOS wrote fewer bytes than asked (a full disk). A console-output
// device may write one byte fewer.
bool ShortWrite(const FileEntry& entry, std::size_t asked, std::uint16_t written) {
  const std::size_t allowed = entry.Has(FlagConsoleOut) && asked > 0 ? asked - 1 : asked;
  return written < allowed;
}

void DiskRecordTransfer(Runtime& rt, FileEntry& entry, std::int32_t recordNumber,
                        std::span<const std::uint8_t> data) {
  machine::Dos& dos = rt.dos();
  const bool charDevice = entry.Has(FlagCharDevice);

  entry.currentRecord = recordNumber - 1;
  entry.bufferPosition = 0;
  const std::uint64_t offset =
      static_cast<std::uint64_t>(entry.currentRecord) * std::uint64_t{entry.recordLength};
  if (offset >= kOffsetLimit) RaiseError(rt, error::kBadRecordNumber);

  if (charDevice) {
    entry.deviceByteCount += static_cast<std::uint32_t>(data.size());
  } else if (!dos.Seek(entry.handle, machine::SeekMethod::kFromStart,
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)))) {
    RaiseError(rt, error::kBadRecordNumber);
  }

  // An empty record writes nothing: a DOS write of no bytes would cut the
  // file at the record.
  std::uint16_t written = 0;
  if (!data.empty()) {
    const auto result = dos.Write(entry.handle, data);
    if (!result) RaiseTransferFailure(rt, charDevice);
    written = result.value;
  }

  const std::int64_t next = std::int64_t{entry.currentRecord} + 1;
  if (next >= kRecordIndexLimit) RaiseError(rt, error::kBadRecordNumber);
  entry.currentRecord = static_cast<std::int32_t>(next);
  entry.flags |= FlagMoreData;

  if (ShortWrite(entry, data.size(), written)) {
    rt.files.entryInFlight = entry.fileNumber;
    ReleaseInFlight(rt);
    RaiseError(rt, charDevice ? error::kDeviceIoError : error::kDiskFull);
  }
}

}  // namespace morvalen
