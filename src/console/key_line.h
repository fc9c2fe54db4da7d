// The KeyLine: the last screen row, outside the TextWindow. Off, it is a row
// of blanks; on, it shows one 8-column cell per function key (the key's
// number and blanks, since no key has a text). Ctrl-T in the line editor
// switches it; the clear-screen control draws it again.
#pragma once

namespace morvalen {

struct Runtime;

// Writes the KeyLine in its current state at the last row from column 1,
// then puts the cursor back at the output position.
void DrawKeyLine(Runtime& rt);

// Switches the KeyLine display state and draws it (on the screen; nothing
// is drawn when standard input and standard output are both redirected).
void ToggleKeyLine(Runtime& rt);

}  // namespace morvalen
