// Finding open files by number and by path.
#include "files/find_open_file.h"

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/file_table.h"

namespace morvalen {

void CheckPathNotOpen(Runtime& rt, std::string_view path) {
  if (rt.files.HoldsDiskPath(path, FileEntry::PathKey(path))) {
    RaiseError(rt, error::kFileAlreadyOpen);
  }
}

}  // namespace morvalen
