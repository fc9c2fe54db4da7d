/*
 * Turns the gathered DiagnosisFacts into one line of text for standard error, and reads two
 * process limits that can be among those facts. DiagnosisLine starts with what WhatFailed picks: a
 * failed host call first, then a missing directory, then a refusal by the run-time, then ended
 * input, and the bare error number when nothing else fits. Hints follow in a fixed order, each
 * under its own condition, so several can stand on one line. The text builders keep no state
 * between calls; the facts must be filled in beforehand.
 */
#include "machine/diagnosis/host_diagnosis.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "machine/quoted_name.h"

namespace morvalen::machine {
namespace {

constexpr std::uint16_t kInputPastEnd = 62;
constexpr std::uint16_t kDivisionByZero = 11;
constexpr std::uint16_t kBadFileNumber = 52;
// Above 0xFF, so ErrorName writes it as "fatal error 9800h" and not as a run-time error.
constexpr std::uint16_t kRequiresDos210 = 0x9800;

// A name taken apart around its last run of digits: "_T", 16, ".TMP".
struct NumberedName {
  // Both views point into the name that was taken apart, so that string must outlive this struct.
  std::string_view prefix;
  std::uint64_t number = 0;
  // The count of digits, leading zeros included: 3 for "001".
  std::size_t width = 0;
  std::string_view suffix;
};

// "_T001.TMP" gives prefix "_T", number 1, width 3 and suffix ".TMP". The last run of digits
// counts even in an extension: "A1.B2" gives prefix "A1.B" and number 2. A name without a digit
// gives nothing.
std::optional<NumberedName> TakeApart(std::string_view name) {
  const std::size_t last = name.find_last_of("0123456789");
  if (last == std::string_view::npos) return std::nullopt;
  std::size_t first = last;
  while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
  NumberedName parts{name.substr(0, first), 0, last + 1 - first, name.substr(last + 1)};
  // Nine digits reach 999999999 at most, so the sum below cannot overflow; a longer run makes the
  // name count as unnumbered.
  if (parts.width > 9) return std::nullopt;
  for (char digit : name.substr(first, parts.width)) {
    parts.number = parts.number * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return parts;
}

// True when the names count up by one, each like the first but for its
// number.
bool IsNumberedRun(const std::vector<std::string>& names) {
  // front() needs a list that is not empty; NameList calls this with three names or more.
  std::optional<NumberedName> previous = TakeApart(names.front());
  if (!previous) return false;
  for (std::size_t i = 1; i < names.size(); ++i) {
    const std::optional<NumberedName> next = TakeApart(names[i]);
    // Equal width means that "_T9" followed by "_T10" breaks the run, while "_T09" followed by
    // "_T10" continues it.
    if (!next || next->prefix != previous->prefix || next->suffix != previous->suffix ||
        next->width != previous->width || next->number != previous->number + 1) {
      return false;
    }
    previous = next;
  }
  return true;
}

// A run-time error by its number; a fatal condition by its message code.
std::string ErrorName(std::uint16_t code) {
  if (code <= 0xFF) return "run-time error " + std::to_string(code);
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Takes four bits at a time from the top, so leading zeros stay: 0x9800 gives 9, 8, 0, 0.
  for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(code >> shift) & 0xF];
  return "fatal error " + hex + "h";
}

std::string VersionText(DosVersion version) {
  const std::string minor = std::to_string(version.minor);
  // The minor number has at least two digits, as DOS versions are written: major 3, minor 1
  // becomes "3.01", and major 2, minor 10 becomes "2.10".
  return std::to_string(version.major) + "." + (minor.size() < 2 ? "0" + minor : minor);
}

std::string VersionReason(const VersionAsked& asked) {
  return "MORVALEN_DOS_VERSION is " + QuoteName(asked.text) + ", so DOS reports version " +
         VersionText(asked.version) + ", and the program needs 2.10 or later";
}

// `inner` between `open` and `close`, built by appending (GCC 12 warns
// falsely about overlapping copies in a literal + std::string&& chain).
std::string Enclosed(std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  text.reserve(open.size() + inner.size() + close.size());
  text.append(open).append(inner).append(close);
  return text;
}

std::string RefusedCharacter(char c) {
  // Where char is signed, a byte from 0x80 up is negative and would pass for a control character
  // without the cast.
  if (static_cast<unsigned char>(c) < 0x20) return "a control character";
  return Enclosed("\"", std::string_view(&c, 1), "\"");
}

// What is wrong with the component the run-time refused.
std::string NameFaultReason(const DosPathReading& reading) {
  const std::string component = Enclosed("\"", QuoteName(reading.component), "\"");
  switch (reading.fault) {
    case DosNameFault::kRefusedCharacter:
      return component + " holds " + RefusedCharacter(reading.character) +
             ", which a DOS name cannot hold";
    case DosNameFault::kLeadingDot:
      return component + " starts with a dot, which only . and .. may";
    case DosNameFault::kSecondDot:
      return component + " has a second dot, and a DOS name has one";
    case DosNameFault::kDotAfterLongName:
      return component +
             " has a dot after 8 characters: DOS puts one there itself, so it is a second dot";
    case DosNameFault::kAboveRoot:
      return "its .. climbs above the root";
    case DosNameFault::kTooLong:
      return "its DOS path is longer than the " + std::to_string(kDosPathLimit) +
             " characters a path may have";
    case DosNameFault::kNoCurrentDirectory:
      return "it is relative, and DOS cannot tell the current directory of the drive "
             "(longer than " +
             std::to_string(kCurrentDirectoryLimit) + " characters in DOS form)";
    case DosNameFault::kNone:
      break;
  }
  // Reached through kNone, so that the sentence still has an ending when no fault is recorded.
  return "DOS cannot read it";
}

std::string DriveReason(const DriveProblem& drive) {
  const std::string letter(1, drive.letter);
  if (!drive.mount) {
    return "drive " + letter + ": is not mounted; MORVALEN_DRIVE_" + letter +
           "=<host directory> mounts it";
  }
  const std::string path = QuoteName(*drive.mount);
  // ENOTDIR gets a slash after the quoted path, since stat gives that reason for a file when the
  // path goes on through it.
  return "stat " + (drive.hostErrno == ENOTDIR ? path + "/" : path) + ": " +
         std::strerror(drive.hostErrno) + "; MORVALEN_DRIVE_" + letter + " is " + path;
}

// With call "open", path "/tmp/x" and DOS path "D:\X" the parts come out in the order call, host
// path, DOS path in brackets, reason. A call on a descriptor has no path, and the DOS path is then
// left out too.
std::string FailedCallText(const FailedHostCall& call, const std::optional<std::string>& dosPath) {
  std::string what = call.name;
  if (!call.path.empty()) what.append(" ").append(QuoteName(call.path));
  if (dosPath && !call.path.empty()) what += Enclosed(" (", QuoteName(*dosPath), ")");
  // A refusal goes before errno, because the machine turned the entry down itself and strerror
  // would not name the cause.
  if (!call.refusal.empty()) return what + ": refused, " + call.refusal + " stands there";
  return what + ": " + std::strerror(call.hostErrno);
}

// What the run-time refused when no host call failed.
std::optional<std::string> RunTimeRefusal(const DiagnosisFacts& facts) {
  // The order matters: a refused name or a drive problem explains the error better than its
  // number, so both are tried before the tests on errorCode.
  if (facts.refusedName) {
    const RefusedName& refused = *facts.refusedName;
    std::string line = ErrorName(facts.errorCode) + ": TEMP is " + QuoteName(refused.temp) +
                       ", and DOS cannot read it: " + NameFaultReason(refused.reading);
    if (refused.hostPath) {
      line += "; stat " + QuoteName(*refused.hostPath) + ": " + std::strerror(refused.hostErrno);
    }
    return line;
  }
  if (facts.drive) return ErrorName(facts.errorCode) + ": " + DriveReason(*facts.drive);
  if (facts.errorCode == kBadFileNumber) {
    return ErrorName(facts.errorCode) + ": the run-time has file numbers 1 to 255";
  }
  // Nothing in the program divides: the host's SIGFPE is the divide trap.
  if (facts.errorCode == kDivisionByZero) {
    return ErrorName(facts.errorCode) + ": the process was sent SIGFPE";
  }
  // Without versionAsked there is no setting to quote, so the result is empty and WhatFailed falls
  // back to the error number.
  if (facts.errorCode == kRequiresDos210 && facts.versionAsked) {
    return ErrorName(facts.errorCode) + ": " + VersionReason(*facts.versionAsked);
  }
  return std::nullopt;
}

std::string WhatFailed(const DiagnosisFacts& facts) {
  if (facts.failedCall && !facts.failedCall->name.empty()) {
    return FailedCallText(*facts.failedCall, facts.dosPath);
  }
  // A failed call without a name leaves just the host's reason to tell.
  if (facts.failedCall) return std::strerror(facts.failedCall->hostErrno);
  if (facts.missingDirectory) {
    const std::string path = QuoteName(*facts.missingDirectory);
    // As the host says it of a path that goes on through a file: "x/".
    if (facts.notDirectory) return "stat " + path + "/: " + std::strerror(ENOTDIR);
    // Tested before the stat wording, because a directory does stand at this path and missingErrno
    // would mislead.
    if (facts.otherDirectory) return path + ": not the directory the run first reached there";
    return "stat " + path + ": " + std::strerror(facts.missingErrno);
  }
  if (std::optional<std::string> refusal = RunTimeRefusal(facts)) return *refusal;
  if (facts.errorCode == kInputPastEnd && facts.inputEnded) {
    return "standard input ended before a CR ended the line";
  }
  // For code 5 this reads "run-time error 5, no host call failed".
  return ErrorName(facts.errorCode) + ", no host call failed";
}

// Limits are named only for a failed host call whose errno points at one: ENFILE for the whole
// host, ENOMEM for the address space, EMFILE for this process.
std::optional<std::string> LimitHint(const DiagnosisFacts& facts) {
  if (!facts.failedCall) return std::nullopt;
  if (facts.failedCall->hostErrno == ENFILE) return "the host's table of open files is full";
  if (facts.failedCall->hostErrno == ENOMEM && facts.addressSpaceLimit) {
    // The limit is held in bytes and ulimit -v counts in units of 1024: 1048576 bytes show as
    // 1024.
    return "ulimit -v is " + std::to_string(*facts.addressSpaceLimit / 1024);
  }
  // ENOMEM without a known address space limit also arrives here and gives no hint.
  if (facts.failedCall->hostErrno != EMFILE || !facts.openFileLimit) return std::nullopt;
  std::string hint = "ulimit -n is " + std::to_string(*facts.openFileLimit);
  if (facts.traceOpen) hint += ", one of them taken by the trace file";
  return hint;
}

}  // namespace

std::string NameList(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  // Two numbered names are still written out with a comma; the short form with ".." starts at
  // three.
  if (names.size() >= 3 && IsNumberedRun(names)) return names.front() + ".." + names.back();
  std::string list = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) list += ", " + names[i];
  return list;
}

std::string DiagnosisLine(const DiagnosisFacts& facts) {
  std::string line = "morvalen: " + WhatFailed(facts);
  auto add = [&line](const std::string& hint) { line += "; " + hint; };
  if (const std::optional<std::string> limit = LimitHint(facts)) add(*limit);
  // Needs all three facts, since the hint sets the value of TEMP beside the directory DOS made of
  // it.
  if (facts.missingDirectory && facts.temp && !facts.dosDirectory.empty()) {
    add("TEMP is " + QuoteName(*facts.temp) + ", which DOS reads as " +
        QuoteName(facts.dosDirectory));
  }
  if (facts.errorCode == kInputPastEnd && facts.inputEndedInLineWithLineFeed) {
    // The doubled backslash prints as \r, so the user can copy the printf command as it stands.
    add("lines of piped input end with CR: printf '50\\r'");
  }
  if (facts.unsetTempRoot) {
    add("TEMP is unset, so the test files go to the root of drive C:, " +
        QuoteName(*facts.unsetTempRoot));
  }
  for (const KeptFiles& kept : facts.kept) {
    // The joined list goes through QuoteName as a whole, and the verb follows the number of names,
    // not the shortened form.
    add(QuoteName(NameList(kept.names)) + (kept.names.size() == 1 ? " stays in " : " stay in ") +
        QuoteName(kept.directory));
  }
  for (const ForeignEntry& entry : facts.foreign) {
    add(QuoteName(entry.name) + " in " + QuoteName(entry.directory) + " belongs to " + entry.owner +
        ", not to this run");
  }
  return line;
}

std::string OldDosLine(const VersionAsked& asked) {
  return "morvalen: " + VersionReason(asked);
}

std::string OutputLostLine(int hostErrno) {
  if (hostErrno == 0) return "morvalen: write error";
  return std::string("morvalen: write error: ") + std::strerror(hostErrno);
}

std::optional<std::uint64_t> AddressSpaceLimit() {
  rlimit limit{};
  // A failed getrlimit and an unlimited setting give the same empty result, so LimitHint leaves
  // the hint out in both cases.
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::optional<std::uint64_t> OpenFileLimit() {
  rlimit limit{};
  // rlim_cur is the soft limit, the one in force when a descriptor is opened; the hard limit in
  // rlim_max is just its ceiling.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace morvalen::machine
