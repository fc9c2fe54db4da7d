// Deleting files by name: the directory search fills FindBuffer, and each
// match's full path is built in PathBuffer before it is deleted.
#include "files/delete_files.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "files/file_table.h"
#include "files/find_open_file.h"
#include "files/path_names.h"

namespace morvalen {

namespace {

// Ordinary files only: no hidden or system file, no directory, no label.
constexpr std::uint16_t kOrdinaryFiles = 0;

// The found name in FindBuffer, up to its NUL (or the end of the buffer).
std::string_view FoundName(const FileTable& files) {
  const auto field = std::span(files.findBuffer).subspan(machine::kFindNameOffset);
  const std::string_view name(reinterpret_cast<const char*>(field.data()), field.size());
  return name.substr(0, name.find('\0'));
}

// Puts the found name, with its terminator, over the pattern's last
// component. A path that would not fit in PathBuffer names no file the
// program can reach: it is refused, and nothing is written past the buffer.
std::string_view PathOfMatch(Runtime& rt, std::size_t lastComponent) {
  FileTable& files = rt.files;
  const std::string_view name = FoundName(files);
  if (lastComponent + name.size() > kMaxPathLength) RaiseError(rt, error::kBadFileName);
  const auto at = files.pathBuffer.begin() + static_cast<std::ptrdiff_t>(lastComponent);
  *std::copy(name.begin(), name.end(), at) = '\0';
  return std::string_view(files.pathBuffer.data(), lastComponent + name.size());
}

}  // namespace

void DeleteFiles(Runtime& rt, TextArg pattern) {
  const machine::DosStep step(rt.dos());
  const NormalizedPath normalized = NormalizePath(rt, pattern.bytes());
  ConsumeChecked(rt, pattern);

  machine::Dos& dos = rt.dos();
  dos.SetTransferArea(rt.files.findBuffer);
  if (!dos.FindFirst(normalized.path, kOrdinaryFiles)) RaiseError(rt, error::kFileNotFound);
  do {
    const std::string_view path = PathOfMatch(rt, normalized.lastComponent);
    CheckPathNotOpen(rt, path);
    const auto deleted = dos.Delete(path);
    if (!deleted) {
      RaiseError(rt, deleted.error == machine::DosError::kAccessDenied ? error::kPathFileAccessError
                                                                       : error::kFileNotFound);
    }
  } while (dos.FindNext());
}

}  // namespace morvalen
