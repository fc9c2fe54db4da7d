// Lookup and removal of open-file entries.
#include "files/file_table.h"

#include <algorithm>
#include <iterator>

namespace morvalen {

FileEntry& FileTable::Add(NearData& space, std::uint16_t length, std::string_view path,
                          std::uint8_t fileNumber) {
  FileEntry& entry = entries.emplace_back(space, length, path);
  entry.fileNumber = fileNumber;
  byNumber_[fileNumber] = &entry;
  ++pathKeyCounts_[entry.pathKey() % kKeyBuckets];
  return entry;
}

FileEntry* FileTable::Find(std::int16_t fileNumber) {
  if (fileNumber < 0 || fileNumber >= static_cast<std::int16_t>(byNumber_.size())) return nullptr;
  return byNumber_[static_cast<std::size_t>(fileNumber)];
}

void FileTable::Remove(std::uint8_t fileNumber) {
  const auto found = std::find_if(entries.begin(), entries.end(), [fileNumber](const FileEntry& e) {
    return e.fileNumber == fileNumber;
  });
  if (found == entries.end()) return;
  const bool atAnEnd = found == entries.begin() || std::next(found) == entries.end();
  --pathKeyCounts_[found->pathKey() % kKeyBuckets];
  entries.erase(found);
  byNumber_[fileNumber] = nullptr;
  if (!atAnEnd) {
    for (FileEntry& entry : entries) byNumber_[entry.fileNumber] = &entry;
  }
}

}  // namespace morvalen
