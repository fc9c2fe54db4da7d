// Finding open files by number and by path.
#include "files/find_open_file.h"

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/file_table.h"

namespace morvalen {

void CheckPathNotOpen(Runtime& rt, std::string_view path) {
  const std::uint64_t key = FileEntry::PathKey(path);
  if (!rt.files.MayHoldPathKey(key)) return;
  for (const FileEntry& entry : rt.files.entries) {
    if (entry.pathKey() == key && entry.deviceCode == 0 && entry.path() == path) {
      RaiseError(rt, error::kFileAlreadyOpen);
    }
  }
}

}  // namespace morvalen
