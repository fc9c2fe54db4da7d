// The last host call that failed: which call, on which host path, and the
// host's errno. The machine notes it where a host error becomes a DOS
// result, so that the end of a run can say in the host's words what went
// wrong.
#pragma once

#include <string>
#include <string_view>

namespace morvalen::machine {

// A host call as the machine makes it: its name ("open", "unlink", ...) and
// the host path it works on (empty for a call on a descriptor).
struct HostCall {
  std::string_view name;
  std::string_view path;
};

struct FailedHostCall {
  std::string name;
  std::string path;
  int hostErrno = 0;
  // Set when the machine itself refused the entry the call found (a link,
  // a FIFO, ...): what it found, said instead of the host's reason.
  std::string refusal;
};

}  // namespace morvalen::machine
