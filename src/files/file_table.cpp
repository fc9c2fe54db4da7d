// Adding and removing open-file entries, with the chains of their path keys.
#include "files/file_table.h"

namespace morvalen {

FileEntry& FileTable::Add(NearData& space, std::uint16_t length, std::string_view path,
                          std::uint8_t fileNumber) {
  FileEntry& entry = entries.Add(space, length, path, fileNumber);
  std::uint8_t& first = bucketFirst_[BucketOf(entry.pathKey())];
  // With 3 at the head of the bucket, adding 7 links 7 to 3 and makes 7 the head.
  bucketNext_[fileNumber] = first;
  first = fileNumber;
  return entry;
}

void FileTable::Remove(std::uint8_t fileNumber) {
  const FileEntry* entry = entries.Find(fileNumber);
  if (entry == nullptr) return;
  // The link is the cell that holds the number, so the head and later entries are unlinked alike.
  std::uint8_t* link = &bucketFirst_[BucketOf(entry->pathKey())];
  while (*link != fileNumber) link = &bucketNext_[*link];
  *link = bucketNext_[fileNumber];
  // This comes last because the entry's path key chose the bucket.
  entries.Remove(fileNumber);
}

bool FileTable::HoldsDiskPath(std::string_view path, std::uint64_t key) {
  for (std::uint8_t number = bucketFirst_[BucketOf(key)]; number != 0;
       number = bucketNext_[number]) {
    const FileEntry& entry = *entries.Find(number);
    // Keys 5 and 4101 share bucket 5, so the key is compared again before the path.
    if (entry.pathKey() == key && entry.deviceCode == 0 && entry.path() == path) return true;
  }
  return false;
}

}  // namespace morvalen
