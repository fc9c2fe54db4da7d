// The top level of a run: where every run-time error that was not taken back
// by the console input ends up. It writes the error report and terminates.
#pragma once

#include <functional>

namespace morvalen {

struct Runtime;

// Runs `procedure`. When it raises an error: writes the report and
// terminates with the exit code of the report (ReportAndTerminate). Returns
// only when `procedure` returns without an error.
void RunGuarded(Runtime& rt, const std::function<void()>& procedure);

}  // namespace morvalen
