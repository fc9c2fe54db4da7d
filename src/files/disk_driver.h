// The disk-file driver: open, record transfer and close of a file whose
// device code is 0.
#pragma once

#include <cstdint>
#include <span>

#include "files/file_entry.h"
#include "files/mode_word.h"

namespace morvalen {

struct Runtime;

// Opens the path in PathBuffer as file `fileNumber`. `recordLength` is -1
// when none was given.
void DiskOpen(Runtime& rt, std::uint8_t fileNumber, std::int16_t recordLength, ModeWord modeWord);

// Writes `data` as record `recordNumber` (1 or more) of `entry`.
void DiskRecordTransfer(Runtime& rt, FileEntry& entry, std::int32_t recordNumber,
                        std::span<const std::uint8_t> data);

// Whether a write of `asked` bytes that wrote `written` came back short: a
// full disk, or a device that did not take the bytes.
bool ShortWrite(const FileEntry& entry, std::size_t asked, std::uint16_t written);

// Closes `entry` and removes it from the file table.
void DiskClose(Runtime& rt, FileEntry& entry);

}  // namespace morvalen
