// What the run-time tells the machine when it writes an error report: the
// error, the path its last file operation was given, and the paths of the
// files that stay on the disk: those still open and the one whose failed
// operation closed it. The host machine uses it to say, once the terminal
// is back, what happened in the host's words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvalen::machine {

struct ErrorReportNote {
  std::uint16_t code = 0;
  std::string lastPath;                // DOS form, as the run-time normalised it
  std::vector<std::string> openPaths;  // DOS form, in the order of the file table
  std::string releasedPath;            // DOS form; empty: none was released
};

}  // namespace morvalen::machine
