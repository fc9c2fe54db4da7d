// The ways a run ends once start-up has begun its work.
#pragma once

#include <cstdint>

namespace morvalen {

struct Runtime;

// Closes every open file, runs the exit steps and ends the process with
// `exitCode`. Called by EndProgram, by the report of a run-time error, and by
// the break. An error raised while the files are closed is reported like any
// other, and the closing starts again.
[[noreturn]] void Terminate(Runtime& rt, std::uint8_t exitCode);

// The end of termination without its first closing of the files: the exit
// steps (unless a start-up failure ends the run), the emulation's shutdown,
// vector 00h put back, and DOS 4Ch.
[[noreturn]] void EndProcess(Runtime& rt, std::uint8_t exitCode);

}  // namespace morvalen
