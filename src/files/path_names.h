// Path names: every file name that reaches the record files is turned into
// the full, upper-case DOS path (drive, root, directories, an 8.3 last
// component) before DOS sees it, and the run-time device names ("COM1:" and
// the like) are told apart from file names.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/runtime.h"
#include "files/file_table.h"
#include "files/path_buffer.h"
#include "files/path_chars.h"

namespace morvalen {

// What NormalizePath reports besides the path it leaves in PathBuffer.
struct NormalizedPath {
  std::string_view path;          // the path in PathBuffer, without its NUL
  std::size_t lastComponent = 0;  // where the last component begins in PathBuffer
  bool wildcard = false;          // the last component holds "*" or "?"
};

namespace path_names {

// The drive of the name (upper-cased), or the current drive when the name
// has none; `next` moves past the "X:".
inline char DriveOf(Runtime& rt, std::string_view name, std::size_t& next) {
  if (name.size() >= 2 && name[1] == ':') {
    next = 2;
    return path_chars::ToUpper(name[0]);
  }
  return static_cast<char>('A' + rt.dos().CurrentDrive());
}

// The usual name: the directory part of the last name from the root, then
// a short last name (ReadShortName). The kept directory goes into PathBuffer
// as it was written then (it is there already when nothing wrote over it
// since), the last name upper-cased after it: the name reads as it would
// through a PathWriter. False, with nothing written, for any other name.
inline bool NormalizeInLastDirectory(FileTable& files, std::string_view name, char drive,
                                     NormalizedPath& normalized) {
  NormalizedDirectory& last = files.lastDirectory;
  if (drive != last.drive || !name.starts_with(last.typed)) return false;
  path_chars::ShortName lastName;
  if (!path_chars::ReadShortName(name.substr(last.typed.size()), lastName)) return false;
  const std::size_t start = last.normalized.size();
  if (start + lastName.size > kMaxPathLength) return false;
  char* const path = files.pathBuffer.data();
  if (!last.inPathBuffer) {
    std::copy(last.normalized.begin(), last.normalized.end(), path);
    last.inPathBuffer = true;
  }
  std::copy_n(lastName.chars.data(), lastName.size, path + start);
  const std::size_t length = start + lastName.size;
  path[length] = '\0';
  normalized = NormalizedPath{std::string_view(path, length), start, false};
  return true;
}

// Any other name, read character by character into PathBuffer; `drive` and
// `next` as DriveOf gave them.
NormalizedPath NormalizeByReading(Runtime& rt, std::string_view name, char drive, std::size_t next);

}  // namespace path_names

// Normalises `name` into rt.files.pathBuffer. Raises 64 "Bad file name"
// (bad characters, bad dots, a path longer than 128 characters) and 68
// "Device unavailable" (the current directory of the drive cannot be read).
// Every file opened or deleted passes here: the usual name, a short name in
// the directory of the name before it, is read inline.
inline NormalizedPath NormalizePath(Runtime& rt, std::string_view name) {
  std::size_t next = 0;
  const char drive = path_names::DriveOf(rt, name, next);
  if (NormalizedPath quick; path_names::NormalizeInLastDirectory(rt.files, name, drive, quick)) {
    return quick;
  }
  return path_names::NormalizeByReading(rt, name, drive, next);
}

struct DeviceName {
  std::string_view name;
  std::int8_t deviceCode;
};

// The run-time devices, in the order they are looked up.
inline constexpr std::array<DeviceName, 9> kDeviceNameTable{{
    {"KYBD", -1},
    {"SCRN", -2},
    {"CONS", -3},
    {"COM1", -4},
    {"COM2", -5},
    {"LPT1", -6},
    {"LPT2", -7},
    {"LPT3", -8},
    {"PIPE", -9},
}};

inline constexpr std::int8_t kPipeDeviceCode = -9;
inline constexpr std::int8_t kPrinterDeviceCode = -6;

// The device code of a run-time device name: four letters of the table (any
// case) and a colon, options after it. 0 for every other name, the DOS
// device names such as CON or NUL included.
std::int8_t LookupDeviceName(std::string_view name);

}  // namespace morvalen
