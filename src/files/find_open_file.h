// Finding open files by number and by path.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/runtime.h"
#include "files/file_entry.h"
#include "files/file_table.h"

namespace morvalen {

// The open entry with `fileNumber`, or none.
inline FileEntry* FindOpenFile(Runtime& rt, std::int16_t fileNumber) {
  return rt.files.Find(fileNumber);
}

// Raises 55 "File already open" when an open disk file (device code 0) has
// exactly `path`.
void CheckPathNotOpen(Runtime& rt, std::string_view path);

}  // namespace morvalen
