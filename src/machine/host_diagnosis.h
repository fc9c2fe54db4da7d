// The line on standard error that follows an error report once the terminal
// is back: what failed in the host's words (the host call, its path and the
// host's reason), and the hints that fit (the open-file limit in force,
// piped input without CR line ends, an unset TEMP, the files that stay).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/failed_host_call.h"

namespace morvalen::machine {

// Test files that stay on the disk, by host directory.
struct KeptFiles {
  std::string directory;
  std::vector<std::string> names;  // in the order the files were opened
};

struct DiagnosisFacts {
  std::uint16_t errorCode = 0;
  std::optional<FailedHostCall> failedCall;
  // The host path of the first directory of the failing path that is not
  // there, when no host call failed; `notDirectory`: an entry that is not a
  // directory stands at that path.
  std::optional<std::string> missingDirectory;
  bool notDirectory = false;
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
};

// The line, without its line end: "morvalen: " and what failed, then each
// hint after "; ".
std::string DiagnosisLine(const DiagnosisFacts& facts);

// "_T001.TMP.._T016.TMP" for a run of numbered names, else the names
// separated by ", ".
std::string NameList(const std::vector<std::string>& names);

// The soft RLIMIT_NOFILE of this process, if it is not unlimited.
std::optional<std::uint64_t> OpenFileLimit();

}  // namespace morvalen::machine
