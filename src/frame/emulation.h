// The floating-point emulation's part of start-up and termination: whether a
// coprocessor is used, and the vectors the emulation takes over. Nothing in
// the program computes with floating point; the vectors are still taken and
// given back.
#pragma once

namespace morvalen {

struct Runtime;

// NO87 in the environment switches the coprocessor off (and a value that is
// not blank is shown on standard output); otherwise the BIOS equipment list
// tells whether one is there.
void StartEmulation(Runtime& rt);

// Vectors 34h to 3Eh put back; with a coprocessor, 02h and 23h as well.
void ShutDownEmulation(Runtime& rt);

}  // namespace morvalen
