// The top level of a run: where every run-time error that was not taken back
// by the console input ends up. It writes the error report and terminates.
#pragma once

#include <cstdint>
#include <functional>

#include "core/raise_error.h"

namespace morvalen {

struct Runtime;

// The exit code after the report of `code`: the error number for 1..255,
// 255 for every fatal 9xxxh code and start-up failure 98xxh.
std::uint8_t ReportExitCode(ErrorCode code);

// Runs `procedure`. When it raises an error: writes the report and calls
// Terminate with ReportExitCode. An error raised while Terminate closes the
// files is reported the same way, and termination starts again. Returns only
// when `procedure` returns without an error.
void RunGuarded(Runtime& rt, const std::function<void()>& procedure);

}  // namespace morvalen
