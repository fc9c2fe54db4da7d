// How the run-time reads a name as a DOS path before DOS sees it: the drive
// and current directory put in front of a relative name, each component
// upper-cased and cut to 8.3, "." and ".." taken out, and the names it
// refuses with "Bad file name". The machine stands beneath the run-time and
// cannot ask it, so the rule is kept here too: it decides whether the
// program can use a host directory named in TEMP as it stands, and it says
// why a name was refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/paths/drive_mounts.h"

namespace morvalen::machine {

// The longest path the run-time hands to DOS.
inline constexpr std::size_t kDosPathLimit = 128;

enum class DosNameFault : std::uint8_t {
  kNone,
  kRefusedCharacter,    // a control character or one of "+,:;<=>[]|
  kLeadingDot,          // ".x", "...": only "." and ".." start with a dot
  kSecondDot,           // "a.b.c"
  kDotAfterLongName,    // "documents.old": the ninth character started the extension
  kAboveRoot,           // ".." above the root
  kTooLong,             // longer than kDosPathLimit
  kNoCurrentDirectory,  // a relative name on a drive whose current directory 47h cannot tell
};

struct DosPathReading {
  DosNameFault fault = DosNameFault::kNone;
  std::string path;       // the path as the run-time hands it to DOS, when no fault
  std::string component;  // the component of the name at fault, as it was given
  char character = 0;     // the refused character
};

// Reads `name` as the run-time does, on the drives `drives` with
// `currentDrive` (0 = A) current.
DosPathReading ReadDosPath(std::string_view name, const DriveMounts& drives,
                           std::uint8_t currentDrive);

}  // namespace morvalen::machine
