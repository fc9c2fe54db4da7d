// The line on standard error that follows an error report once the terminal
// is back: what failed in the host's words (the host call, its path and the
// host's reason, or why the run-time refused a name, a drive or the DOS
// version), and the hints that fit (the open-file limit in force, piped
// input without CR line ends, an unset TEMP, the files that stay). Every
// name on it is quoted as QuoteName says, so the line holds no control
// byte.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/diagnosis/failed_host_call.h"
#include "machine/dos.h"
#include "machine/paths/paths.h"

namespace morvalen::machine {

// Test files that stay on the disk, by host directory.
struct KeptFiles {
  std::string directory;
  std::vector<std::string> names;  // in the order the files were opened
};

// A test file that stays but belongs to another user.
struct ForeignEntry {
  std::string directory;
  std::string name;
  std::string owner;  // the user's name, or "uid N"
};

// Why the run-time refused the name of a test file: the component of TEMP
// at fault as the user wrote it, and what is wrong with it.
struct RefusedName {
  std::string temp;
  DosPathReading reading;
  // TEMP written as a host path that names no directory: the host path, and
  // what stat says of it (a directory there would have been given a drive).
  std::optional<std::string> hostPath;
  int hostErrno = 0;
};

// A drive of the failing path that has no directory: not mounted, or its
// mount cannot be reached (`hostErrno`).
struct DriveProblem {
  char letter = 'C';
  std::optional<std::string> mount;
  int hostErrno = 0;
};

// MORVALEN_DOS_VERSION as given, and the version it made DOS report.
struct VersionAsked {
  std::string text;
  DosVersion version;
};

struct DiagnosisFacts {
  std::uint16_t errorCode = 0;
  std::optional<FailedHostCall> failedCall;
  // The host path of the first directory of the failing path that is not
  // there, when no host call failed; `notDirectory`: an entry that is not a
  // directory stands at that path.
  std::optional<std::string> missingDirectory;
  bool notDirectory = false;
  // A directory stands at that path, but not the one the run first reached
  // there (renamed or removed since, and another put in its place).
  bool otherDirectory = false;
  int missingErrno = ENOENT;  // what stat says of it
  // TEMP's value, and the directory of the failing path as DOS reads it.
  std::optional<std::string> temp;
  std::string dosDirectory;
  // The soft limit on open descriptors (ulimit -n), when there is one.
  std::optional<std::uint64_t> openFileLimit;
  bool traceOpen = false;  // the trace file takes one descriptor
  bool inputEnded = false;
  bool inputEndedInLineWithLineFeed = false;
  // TEMP is not set: the host directory that the root of the current drive
  // stands for, where the test files go.
  std::optional<std::string> unsetTempRoot;
  std::vector<KeptFiles> kept;
  std::vector<ForeignEntry> foreign;
  // The DOS path the program used, shown beside the host path when the
  // machine gave TEMP a drive of its own.
  std::optional<std::string> dosPath;
  std::optional<RefusedName> refusedName;
  std::optional<DriveProblem> drive;
  std::optional<VersionAsked> versionAsked;
  // The soft limit on the address space (ulimit -v), in bytes.
  std::optional<std::uint64_t> addressSpaceLimit;
};

// The line, without its line end: "morvalen: " and what failed, then each
// hint after "; ".
std::string DiagnosisLine(const DiagnosisFacts& facts);

// "_T001.TMP.._T016.TMP" for a run of numbered names, else the names
// separated by ", ".
std::string NameList(const std::vector<std::string>& names);

// The soft RLIMIT_NOFILE of this process, if it is not unlimited.
std::optional<std::uint64_t> OpenFileLimit();
// The soft RLIMIT_AS of this process, if it is not unlimited.
std::optional<std::uint64_t> AddressSpaceLimit();

// The line when the program ends at once because DOS is older than 2.0.
std::string OldDosLine(const VersionAsked& asked);
// The line after a failed write to standard output (`hostErrno` 0: it came
// back short).
std::string OutputLostLine(int hostErrno);

}  // namespace morvalen::machine
