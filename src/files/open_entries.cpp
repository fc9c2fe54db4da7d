// The slots of the open files, and the walk by position.
#include "files/open_entries.h"

namespace morvalen {

void OpenEntries::MakeSlots() {
  // Only the empty state of each slot is set: an entry's bytes are written
  // when its file is opened.
  slots_ = std::make_unique_for_overwrite<Slots>();
}

FileEntry& OpenEntries::operator[](std::size_t index) {
  auto at = begin();
  for (std::size_t step = 0; step < index; ++step) ++at;
  return *at;
}

}  // namespace morvalen
