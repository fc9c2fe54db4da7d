// Lookup and removal of open-file entries.
#include "files/file_table.h"

#include <algorithm>

namespace morvalen {

FileEntry* FileTable::Find(std::int16_t fileNumber) {
  // At most one entry has the number, so the order of the visit does not
  // matter: from both ends at once, which finds the newest file (being
  // written after its open) and the oldest (being closed) at the first step.
  std::size_t front = 0;
  std::size_t back = entries.size();
  while (front < back) {
    if (entries[front].fileNumber == fileNumber) return &entries[front];
    --back;
    if (entries[back].fileNumber == fileNumber) return &entries[back];
    ++front;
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
