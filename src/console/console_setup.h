// Preparing the console at start-up and putting the screen back at exit.
#pragma once

namespace morvalen {

struct Runtime;

// Fills ConsoleState from the display: screen size, TextWindow, the output
// position from where the cursor stood (moved up a row, with a scroll
// pending, when it stood on the KeyLine row), the cursor shape to put back at
// exit; then hides the hardware cursor while the program writes. The
// redirection flags are start-up's to set.
void SetUpConsole(Runtime& rt);

// The exit step for the screen: the hardware cursor back at the output
// position (where the last console or DOS output ended) with the shape it
// had at start, and everything drawn pushed to the display.
void RestoreConsoleScreen(Runtime& rt);

}  // namespace morvalen
