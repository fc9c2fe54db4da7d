// The machine's own descriptors (the trace file, the terminal, directories)
// are never 0, 1 or 2: a standard handle that was closed when the program
// started stays closed, so reading it is end of input and writing it is
// lost output, instead of reaching a file the machine opened.
#pragma once

namespace morvalen::machine {

// `fd` itself when it is above the standard handles; otherwise a
// close-on-exec duplicate of it numbered 3 or higher, and `fd` is closed.
// A negative `fd` (a failed open) comes back as it is, with errno kept.
int AboveStandardHandles(int fd);

}  // namespace morvalen::machine
