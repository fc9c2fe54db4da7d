// The release of a record that DOS wrote short.
#include "files/disk_transfer.h"

#include "files/file_table.h"
#include "files/in_flight.h"

namespace morvalen {

void ReleaseShortTransfer(Runtime& rt, const FileEntry& entry) {
  const bool charDevice = entry.Has(FlagCharDevice);
  rt.files.entryInFlight = entry.fileNumber;
  ReleaseInFlight(rt);
  RaiseError(rt, charDevice ? error::kDeviceIoError : error::kDiskFull);
}

}  // namespace morvalen
