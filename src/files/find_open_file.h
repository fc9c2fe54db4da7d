// Finding open files by number and by path.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/file_entry.h"
#include "files/file_table.h"

namespace morvalen {

// The open entry with `fileNumber`, or none.
inline FileEntry* FindOpenFile(Runtime& rt, std::int16_t fileNumber) {
  return rt.files.Find(fileNumber);
}

// Raises 55 "File already open" when an open disk file (device code 0) has
// exactly `path`. Every delete of a file asks it: it is inline.
inline void CheckPathNotOpen(Runtime& rt, std::string_view path) {
  if (rt.files.HoldsDiskPath(path, FileEntry::PathKey(path))) {
    RaiseError(rt, error::kFileAlreadyOpen);
  }
}

}  // namespace morvalen
