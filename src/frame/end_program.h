// The normal end of the program.
#pragma once

namespace morvalen {

struct Runtime;

// CurrentErrorCode := 0, then Terminate(0).
[[noreturn]] void EndProgram(Runtime& rt);

}  // namespace morvalen
