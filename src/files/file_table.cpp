// Lookup and removal of open-file entries.
#include "files/file_table.h"

#include <algorithm>

namespace morvalen {

FileEntry& FileTable::Add(NearData& space, std::uint16_t length, std::string_view path,
                          std::uint8_t fileNumber) {
  FileEntry& entry = entries.emplace_back(space, length, path);
  entry.fileNumber = fileNumber;
  numberInUse_[fileNumber] = true;
  return entry;
}

FileEntry* FileTable::Find(std::int16_t fileNumber) {
  if (fileNumber < 0 || fileNumber >= static_cast<std::int16_t>(numberInUse_.size()) ||
      !numberInUse_[static_cast<std::size_t>(fileNumber)]) {
    return nullptr;
  }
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
  if (found != entries.end()) {
    entries.erase(found);
    numberInUse_[fileNumber] = false;
  }
}

}  // namespace morvalen
