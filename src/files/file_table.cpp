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
  // Only the entries on the shorter side of the removed one move.
  const auto found = std::find_if(entries.begin(), entries.end(), [fileNumber](const FileEntry& e) {
    return e.fileNumber == fileNumber;
  });
  if (found != entries.end()) entries.erase(found);
}

}  // namespace morvalen
