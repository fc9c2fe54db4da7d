// Adding and removing open-file entries, with the count of their path keys.
#include "files/file_table.h"

namespace morvalen {

FileEntry& FileTable::Add(NearData& space, std::uint16_t length, std::string_view path,
                          std::uint8_t fileNumber) {
  FileEntry& entry = entries.Add(space, length, path, fileNumber);
  ++pathKeyCounts_[entry.pathKey() % kKeyBuckets];
  return entry;
}

void FileTable::Remove(std::uint8_t fileNumber) {
  const FileEntry* entry = entries.Find(fileNumber);
  if (entry == nullptr) return;
  --pathKeyCounts_[entry->pathKey() % kKeyBuckets];
  entries.Remove(fileNumber);
}

}  // namespace morvalen
