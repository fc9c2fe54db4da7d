// The in-flight slots and their release.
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

HandleInFlightScope::HandleInFlightScope(Runtime& rt, machine::Handle handle) : rt_(rt) {
  rt_.files.handleInFlight = handle;
}

HandleInFlightScope::~HandleInFlightScope() {
  rt_.files.handleInFlight.reset();
}

EntryInFlightScope::EntryInFlightScope(Runtime& rt, std::uint8_t fileNumber) : rt_(rt) {
  rt_.files.entryInFlight = fileNumber;
}

EntryInFlightScope::~EntryInFlightScope() {
  rt_.files.entryInFlight.reset();
}

}  // namespace morvalen
