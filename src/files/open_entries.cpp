// Adding, finding and removing the entries of the open files.
#include "files/open_entries.h"

namespace morvalen {

FileEntry& OpenEntries::Add(NearData& space, std::uint16_t length, std::string_view path,
                            std::uint8_t fileNumber) {
  // Only the empty state of each slot is set: an entry's bytes are written
  // when its file is opened.
  if (!slots_) slots_ = std::make_unique_for_overwrite<Slots>();
  FileEntry& entry = Slot(fileNumber).emplace(space, length, path);
  entry.fileNumber = fileNumber;
  const std::uint8_t last = previous_[kEnd];
  next_[last] = fileNumber;
  previous_[fileNumber] = last;
  next_[fileNumber] = kEnd;
  previous_[kEnd] = fileNumber;
  ++size_;
  return entry;
}

void OpenEntries::Remove(std::uint8_t fileNumber) {
  Slot(fileNumber).reset();
  const std::uint8_t before = previous_[fileNumber];
  const std::uint8_t after = next_[fileNumber];
  next_[before] = after;
  previous_[after] = before;
  --size_;
}

FileEntry& OpenEntries::operator[](std::size_t index) {
  auto at = begin();
  for (std::size_t step = 0; step < index; ++step) ++at;
  return *at;
}

}  // namespace morvalen
