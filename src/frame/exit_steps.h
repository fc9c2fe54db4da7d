// The exit steps: what termination does after the files are closed, unless a
// start-up failure ends the run.
#pragma once

namespace morvalen {

struct Runtime;

// The files closed once more, the key prompt after an error or a break on
// the console, the screen put back, the keyboard and timer vectors, the
// break-checking setting and the vectors of the run-time traps put back.
void ExitSteps(Runtime& rt);

// After a start-up failure that came after the run-time traps were
// installed: vectors 04h and 24h put back, and the keyboard and timer
// vectors if start-up had changed them.
void RestoreVectorsAfterStartUpFailure(Runtime& rt);

}  // namespace morvalen
