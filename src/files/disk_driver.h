// The disk-file driver: open, record transfer and close of a file whose
// device code is 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "files/disk_transfer.h"
#include "files/file_entry.h"
#include "files/mode_word.h"

namespace morvalen {

struct Runtime;

// Opens `path`, the path in PathBuffer, as file `fileNumber`. `recordLength`
// is -1 when none was given.
void DiskOpen(Runtime& rt, std::uint8_t fileNumber, std::int16_t recordLength, ModeWord modeWord,
              std::string_view path);

// Closes `entry` and removes it from the file table.
void DiskClose(Runtime& rt, FileEntry& entry);

}  // namespace morvalen
