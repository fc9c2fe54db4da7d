// The release of what is in flight.
#include "files/in_flight.h"

#include "core/runtime.h"
#include "files/file_table.h"

namespace morvalen {

void ReleaseInFlight(Runtime& rt) {
  FileTable& files = rt.files;
  std::optional<machine::Handle> handle = files.handleInFlight;
  const std::optional<std::uint8_t> entryNumber = files.entryInFlight;
  if (!handle && entryNumber) {
    if (const FileEntry* entry = files.Find(*entryNumber)) handle = entry->handle;
  }
  // The slots are emptied first and the entry is removed before its handle is
  // closed: a critical error during this close must not find them again.
  files.handleInFlight.reset();
  files.entryInFlight.reset();
  if (entryNumber) {
    if (const FileEntry* entry = files.Find(*entryNumber)) files.releasedPath = entry->path();
    files.Remove(*entryNumber);
  }
  if (handle) rt.dos().Close(*handle);
}

}  // namespace morvalen
