// FileTable: the open files by file number, the in-flight slots, PathBuffer,
// FindBuffer (the DOS transfer area of the directory search), the printer
// channel and what the critical-error handler keeps.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_entry.h"
#include "files/open_entries.h"
#include "files/path_buffer.h"
#include "machine/dos.h"

namespace morvalen {

// The printer channel: one fixed entry outside the table, opened by the first
// printer output and closed with all the files.
struct PrinterChannel {
  bool opened = false;
  machine::Handle handle = 0;
  FileMode mode = FileMode::kOutput;
  std::int8_t deviceCode = -6;
  std::uint8_t lineWidth = 80;
};

// The last device error that the critical-error handler stored: its code and
// the failing drive ("A:") or character device (its eight-character name).
struct DeviceError {
  std::uint8_t code = 0;
  std::string name;
};

// The directory part of the last name from the root of its drive that
// NormalizePath took ("\TMP\" of "\TMP\_T001.TMP" on drive C, "C:\TMP\" of
// "C:\TMP\_T001.TMP"), as typed and as it went into PathBuffer: the same part
// on the same drive is not read again.
struct NormalizedDirectory {
  char drive = 0;
  std::string typed;
  std::string normalized;
  // PathBuffer begins with `normalized` as it is: the next name in the same
  // directory writes only its last component. Whatever writes over the
  // beginning of PathBuffer clears it.
  bool inPathBuffer = false;
};

struct FileTable {
  // The open files, visited in the order they were opened; at most one per
  // file number.
  OpenEntries entries;

  // What an operation is closing at the moment: a bare DOS handle, or the
  // entry with this file number.
  std::optional<machine::Handle> handleInFlight;
  std::optional<std::uint8_t> entryInFlight;
  // The path of the last entry released after its operation failed: closed
  // and out of the table, its file stays on the disk.
  std::string releasedPath;

  // What writes over its beginning clears lastDirectory.inPathBuffer.
  PathBuffer pathBuffer{};
  NormalizedDirectory lastDirectory;
  std::array<std::uint8_t, machine::kFindBufferSize> findBuffer{};

  PrinterChannel printer;

  DeviceError lastDeviceError;
  bool resettingDisks = false;  // the critical-error handler is running 0Dh

  // Adds the entry of a file just opened as `fileNumber` (not yet in the
  // table); the cost of its storage must already have been taken from `space`.
  FileEntry& Add(NearData& space, std::uint16_t length, std::string_view path,
                 std::uint8_t fileNumber);
  // The entry with `fileNumber`, or none. A number outside 1..255 names none.
  FileEntry* Find(std::int16_t fileNumber) { return entries.Find(fileNumber); }
  // Removes the entry with `fileNumber`; its space goes back to the area.
  void Remove(std::uint8_t fileNumber);
  // Whether an open disk file (device code 0) has exactly `path`, whose key
  // (FileEntry::PathKey) is `key`. Only the entries whose key falls in the
  // same bucket are visited.
  bool HoldsDiskPath(std::string_view path, std::uint64_t key);

 private:
  // The entries by bucket of their path keys: the file number of the newest
  // entry of each bucket, and for each entry the one added before it in its
  // bucket (0 ends a chain). With 255 files open, a bucket holds about one
  // entry in sixteen.
  static constexpr std::size_t kKeyBuckets = 4096;
  static std::size_t BucketOf(std::uint64_t key) { return key % kKeyBuckets; }
  std::array<std::uint8_t, kKeyBuckets> bucketFirst_{};
  std::array<std::uint8_t, 256> bucketNext_{};
};

// Every open, close and delete of a file passes here: adding, removing and
// looking up entries is inline.

inline FileEntry& FileTable::Add(NearData& space, std::uint16_t length, std::string_view path,
                                 std::uint8_t fileNumber) {
  FileEntry& entry = entries.Add(space, length, path, fileNumber);
  std::uint8_t& first = bucketFirst_[BucketOf(entry.pathKey())];
  bucketNext_[fileNumber] = first;
  first = fileNumber;
  return entry;
}

inline void FileTable::Remove(std::uint8_t fileNumber) {
  const FileEntry* entry = entries.Find(fileNumber);
  if (entry == nullptr) return;
  std::uint8_t* link = &bucketFirst_[BucketOf(entry->pathKey())];
  while (*link != fileNumber) link = &bucketNext_[*link];
  *link = bucketNext_[fileNumber];
  entries.Remove(fileNumber);
}

inline bool FileTable::HoldsDiskPath(std::string_view path, std::uint64_t key) {
  for (std::uint8_t number = bucketFirst_[BucketOf(key)]; number != 0;
       number = bucketNext_[number]) {
    const FileEntry& entry = *entries.Find(number);
    if (entry.pathKey() == key && entry.deviceCode == 0 && entry.path() == path) return true;
  }
  return false;
}

}  // namespace morvalen
