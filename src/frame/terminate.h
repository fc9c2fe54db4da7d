// The ways a run ends once start-up has begun its work, down to DOS 4Ch.
#pragma once

#include <cstdint>

#include "core/raise_error.h"

namespace morvalen {

struct Runtime;

// The normal end of the program: CurrentErrorCode := 0, then Terminate(0).
[[noreturn]] void EndProgram(Runtime& rt);

// Closes every open file, runs the exit steps and ends the process with
// `exitCode`. Called by EndProgram, after the report of a run-time error, and
// by the break. An error raised while the files are closed is reported like
// any other, and the closing starts again.
[[noreturn]] void Terminate(Runtime& rt, std::uint8_t exitCode);

// Writes the report of `code` and terminates with the exit code of that
// report (ReportExitCode).
[[noreturn]] void ReportAndTerminate(Runtime& rt, ErrorCode code);

// The end of termination without its first closing of the files: the exit
// steps (unless a start-up failure ends the run), the emulation's shutdown,
// vector 00h put back, and DOS 4Ch.
[[noreturn]] void EndProcess(Runtime& rt, std::uint8_t exitCode);

// DOS 4Ch: the end of the process, with no further step. The machine's exit
// does not come back; if it ever did, stopping here is the only safe thing
// left.
[[noreturn]] void ExitProcess(Runtime& rt, std::uint8_t exitCode);

}  // namespace morvalen
