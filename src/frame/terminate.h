// The ways a run ends once the main procedure has been entered.
#pragma once

#include <cstdint>

namespace morvalen {

struct Runtime;

// Closes every open file, runs the exit steps and ends the process with
// `exitCode`. Called by EndProgram, by RaiseError after its report, and by
// the break.
[[noreturn]] void Terminate(Runtime& rt, std::uint8_t exitCode);

}  // namespace morvalen
