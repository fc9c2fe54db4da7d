// Finding open files by number and by path.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/file_entry.h"

namespace morvalen {

struct Runtime;

// The open entry with `fileNumber`, or none.
FileEntry* FindOpenFile(Runtime& rt, std::int16_t fileNumber);

// Raises 55 "File already open" when an open disk file (device code 0) has
// exactly `path`.
void CheckPathNotOpen(Runtime& rt, std::string_view path);

}  // namespace morvalen
