// Lookup and removal of open-file entries.
#include "files/file_table.h"

#include <algorithm>

namespace morvalen {

FileEntry* FileTable::Find(std::int16_t fileNumber) {
  for (FileEntry& entry : entries) {
    if (entry.fileNumber == fileNumber) return &entry;
  }
  return nullptr;
}

void FileTable::Remove(std::uint8_t fileNumber) {
  std::erase_if(entries, [fileNumber](const FileEntry& e) { return e.fileNumber == fileNumber; });
}

}  // namespace morvalen
