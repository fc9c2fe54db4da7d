// The prompt after an error report or a break on the console: "Hit any key
// to return to system", and the wait for one key.
#pragma once

namespace morvalen {

struct Runtime;

// CR LF, the prompt, a short pause, every key typed ahead discarded, one key
// read without echo, CR LF.
void KeyPrompt(Runtime& rt);

}  // namespace morvalen
