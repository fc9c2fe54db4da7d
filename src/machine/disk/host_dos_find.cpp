// HostDos: the directory search (4Eh, 4Fh), the searches' work in
// DirectorySearches.
#include "machine/disk/host_dos.h"

namespace morvalen::machine {

// Only the directory is resolved here; searches_ matches the pattern through index_ and keeps the
// state FindNext goes on from.
DosStatus HostDos::FindFirst(std::string_view pattern, std::uint16_t attributes) {
  ResolvedPath& resolved = searchResolved_;
  resolver_.Resolve(pattern, Lookup::kDirectory, resolved);
  if (resolved.device) return RefuseDevice(resolved, DosError::kNoMoreFiles);
  switch (searches_.First(resolved, attributes, index_)) {
    case SearchStart::kFound:
      return DosOk();
    case SearchStart::kDirectoryMissing:
      // Passing the limit itself as the attempt makes attempt + 1 < kCriticalAttempts false, so no
      // retry is asked for: nothing here loops to honour one.
      return Fail<Nothing>(PathFailed(resolved, kCriticalAttempts));
    case SearchStart::kNoMatch:
      break;
  }
  return Fail<Nothing>(DosError::kNoMoreFiles);
}

DosStatus HostDos::FindNext() {
  if (!searches_.Next()) return Fail<Nothing>(DosError::kNoMoreFiles);
  return DosOk();
}

}  // namespace morvalen::machine
