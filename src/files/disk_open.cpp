// The disk driver's open: the path in PathBuffer is opened (created first when
// it does not exist), and the new entry goes into the file table.
#include <algorithm>
#include <array>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/find_open_file.h"
#include "files/in_flight.h"

namespace morvalen {

namespace {

using machine::DosError;
using machine::DosResult;
using machine::Handle;

constexpr std::uint8_t kAccessRead = 0;
constexpr std::uint8_t kAccessWrite = 1;
constexpr std::uint8_t kAccessReadWrite = 2;

constexpr std::uint16_t kRandomDefaultLength = 128;
constexpr std::uint16_t kSequentialDefaultLength = 512;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
constexpr std::int32_t kAppendSearchSpan = 128;

std::uint16_t EffectiveRecordLength(FileMode mode, std::int16_t given) {
  if (mode == FileMode::kBinary) return 1;
  if (given != -1) return static_cast<std::uint16_t>(given);
  if (mode == FileMode::kInput || mode == FileMode::kOutput || mode == FileMode::kAppend) {
    return kSequentialDefaultLength;
  }
  return kRandomDefaultLength;
}

std::uint8_t AccessCode(FileMode mode, std::uint8_t request) {
  if (request == static_cast<std::uint8_t>(AccessRequest::kRead) || mode == FileMode::kInput) {
    return kAccessRead;
  }
  if (request == static_cast<std::uint8_t>(AccessRequest::kWrite) || mode == FileMode::kOutput) {
    return kAccessWrite;
  }
  return kAccessReadWrite;
}

// Opening one path: the access code in use, and the rules by which a refused
// open is tried again with less access.
class DiskOpening {
 public:
  DiskOpening(Runtime& rt, std::string_view path, FileMode mode, ModeWord modeWord)
      : rt_(rt),
        path_(path),
        mode_(mode),
        request_(modeWord.accessRequest()),
        sharing_(modeWord.sharing()),
        access_(AccessCode(mode, request_)) {}

  std::uint8_t access() const { return access_; }

  // 3Dh with the current access code, tried again with a lower one while DOS
  // answers "access denied" and a retry is left.
  DosResult<Handle> Open() {
    for (;;) {
      auto opened = rt_.dos().Open(path_, static_cast<std::uint8_t>(access_ | sharing_));
      if (opened || opened.error != DosError::kAccessDenied || !RetryLeft()) return opened;
      --access_;
    }
  }

  Handle OpenExisting() {
    auto opened = Open();
    if (opened) return opened.value;
    if (opened.error == DosError::kPathNotFound) RaiseError(rt_, error::kPathNotFound);
    if (mode_ == FileMode::kInput) {
      if (opened.error == DosError::kAccessDenied) MapAccessDenied(rt_);
      RaiseError(rt_, error::kFileNotFound);
    }
    if (opened.error == DosError::kFileNotFound) return CreateAndOpen();
    if (opened.error == DosError::kAccessDenied) MapAccessDenied(rt_);
    RaiseOther();
  }

 private:
  bool RetryLeft() const {
    if (request_ != static_cast<std::uint8_t>(AccessRequest::kNone)) return false;
    if (mode_ == FileMode::kRandom || mode_ == FileMode::kBinary) return access_ > 0;
    if (mode_ == FileMode::kAppend) return access_ == kAccessReadWrite;
    return false;
  }

  // Any other refusal: there is no handle or no room left.
  [[noreturn]] void RaiseOther() {
    RaiseError(rt_,
               mode_ == FileMode::kOutput ? error::kTooManyFiles : error::kPathFileAccessError);
  }

  // A new file is created empty, closed, and opened again like an existing one.
  Handle CreateAndOpen() {
    auto created = rt_.dos().Create(path_, 0);
    if (!created) {
      if (created.error == DosError::kFileNotFound) RaiseError(rt_, error::kFileNotFound);
      if (created.error == DosError::kAccessDenied) {
        if (DosMajorVersion(rt_) < 3 ||
            rt_.dos().GetExtendedError().error == DosError::kCannotMake) {
          RaiseError(rt_, error::kTooManyFiles);
        }
        RaiseError(rt_, error::kPathFileAccessError);
      }
      RaiseOther();
    }
    {
      HandleInFlightScope inFlight(rt_, created.value);
      if (!rt_.dos().Close(created.value)) MapAccessDenied(rt_);
    }
    auto opened = Open();
    if (opened) return opened.value;
    if (opened.error == DosError::kFileNotFound) RaiseError(rt_, error::kFileNotFound);
    if (opened.error == DosError::kAccessDenied) MapAccessDenied(rt_);
    RaiseOther();
  }

  Runtime& rt_;
  std::string_view path_;
  FileMode mode_;
  std::uint8_t request_;
  std::uint8_t sharing_;
  std::uint8_t access_;
};

// Closes a handle that no entry holds, result ignored.
void CloseBare(Runtime& rt, Handle handle) {
  HandleInFlightScope inFlight(rt, handle);
  rt.dos().Close(handle);
}

// An append-mode file goes to its first end-of-file mark within its last 128
// bytes, or to its end when there is none.
void PositionForAppend(Runtime& rt, const FileEntry& entry) {
  machine::Dos& dos = rt.dos();
  const auto end = dos.Seek(entry.handle, machine::SeekMethod::kFromEnd, 0);
  if (!end) RaiseError(rt, error::kBadRecordNumber);
  const std::uint32_t tailStart = end.value > kAppendSearchSpan ? end.value - kAppendSearchSpan : 0;
  if (!dos.Seek(entry.handle, machine::SeekMethod::kFromStart,
                static_cast<std::int32_t>(tailStart))) {
    RaiseError(rt, error::kBadRecordNumber);
  }
  std::array<std::uint8_t, kAppendSearchSpan> tail{};
  const auto read = dos.Read(entry.handle, tail);
  if (!read) RaiseTransferFailure(rt, false);
  const auto filled = std::span(tail).first(std::min<std::size_t>(read.value, tail.size()));
  const auto mark = std::find(filled.begin(), filled.end(), kEndOfFileMark);
  const std::uint32_t position =
      mark == filled.end() ? end.value
                           : tailStart + static_cast<std::uint32_t>(mark - filled.begin());
  if (!dos.Seek(entry.handle, machine::SeekMethod::kFromStart,
                static_cast<std::int32_t>(position))) {
    RaiseError(rt, error::kBadRecordNumber);
  }
}

// The handle of `path`, the path in PathBuffer, opened (created first when it
// does not exist) with the access the mode asks for. Output and append refuse
// a path that is open already; append refuses a file it could only write.
Handle OpenHandle(Runtime& rt, std::string_view path, FileMode mode, ModeWord modeWord) {
  if (mode == FileMode::kOutput || mode == FileMode::kAppend) CheckPathNotOpen(rt, path);
  DiskOpening opening(rt, path, mode, modeWord);
  const Handle handle = opening.OpenExisting();
  if (mode == FileMode::kAppend && opening.access() == kAccessWrite) {
    CloseBare(rt, handle);
    RaiseError(rt, error::kPathFileAccessError);
  }
  return handle;
}

// The entry of `path`: its space comes from the near data area, shared with
// the texts. When it does not fit, the handle just opened is closed again so
// that it is not lost.
FileEntry& AddEntry(Runtime& rt, std::string_view path, std::uint8_t fileNumber,
                    std::uint16_t length, FileMode mode, Handle handle) {
  if (!rt.nearData.Take(FileEntryCost(length, path.size()))) {
    CloseBare(rt, handle);
    RaiseError(rt, error::kOutOfMemory);
  }
  FileEntry& entry = rt.files.Add(rt.nearData, length, path, fileNumber);
  entry.mode = mode;
  entry.handle = handle;
  entry.deviceCode = 0;
  entry.lineWidth = 255;
  entry.flags = FlagMoreData;
  return entry;
}

// A character device opened by name: its device bits go into the flags and
// it is switched to raw mode; a sequential file on it has records of one
// byte, and append is output there.
void SetUpCharDevice(Runtime& rt, FileEntry& entry, std::uint16_t deviceInfo) {
  entry.flags = static_cast<std::uint8_t>(
      entry.flags | (deviceInfo & (machine::kDeviceConsoleIn | machine::kDeviceConsoleOut |
                                   machine::kDeviceIsChar)));
  const auto raw = static_cast<std::uint16_t>((deviceInfo & 0x00FF) | machine::kDeviceRaw);
  if (!rt.dos().SetDeviceInfo(entry.handle, raw)) {
    // The entry goes, and its handle is closed with it.
    rt.files.entryInFlight = entry.fileNumber;
    ReleaseInFlight(rt);
    RaiseError(rt, error::kDeviceIoError);
  }
  if (entry.mode != FileMode::kRandom && entry.mode != FileMode::kBinary) {
    entry.recordLength = 1;
    if (entry.mode == FileMode::kAppend) entry.mode = FileMode::kOutput;
  }
}

// A disk file: output truncates it at the first write, append goes to its end.
void PositionDiskFile(Runtime& rt, FileEntry& entry) {
  if (entry.mode == FileMode::kOutput) entry.flags |= FlagTruncatePending;
  if (entry.mode == FileMode::kAppend) PositionForAppend(rt, entry);
}

}  // namespace

void DiskOpen(Runtime& rt, std::uint8_t fileNumber, std::int16_t recordLength, ModeWord modeWord,
              std::string_view path) {
  const FileMode mode = modeWord.mode();
  const std::uint16_t length = EffectiveRecordLength(mode, recordLength);
  const Handle handle = OpenHandle(rt, path, mode, modeWord);
  FileEntry& entry = AddEntry(rt, path, fileNumber, length, mode, handle);
  const auto info = rt.dos().GetDeviceInfo(handle);
  if (info && (info.value & machine::kDeviceIsChar) != 0) SetUpCharDevice(rt, entry, info.value);
  if (!entry.Has(FlagCharDevice)) PositionDiskFile(rt, entry);
}

}  // namespace morvalen
