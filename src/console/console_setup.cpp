// Console set-up and the screen's exit step.
#include "console/console_setup.h"

#include <algorithm>

#include "console/console_output.h"
#include "console/console_state.h"
#include "core/runtime.h"

namespace morvalen {

namespace {

// The text mode's size, the TextWindow above the KeyLine, and the console's
// flags as a run starts them.
void SetUpScreen(ConsoleState& c, machine::Video& video) {
  c.screenWidth = std::max<std::uint8_t>(video.Columns(), 1);
  c.screenRows = std::max<std::uint8_t>(video.Rows(), 2);
  c.windowTop = 1;
  c.windowBottom = static_cast<std::uint8_t>(c.screenRows - 1);
  c.streamColumn = 1;
  c.textAttribute = 0x07;
  c.inputMode = false;
  c.editEcho = false;
  c.keyLineOn = false;
}

// The output position starts at the BIOS cursor: where the display's cursor
// stood when the program started, moved on by whatever DOS console output
// came before (the NO87 line). On the KeyLine row it moves up a row, with a
// scroll pending.
void StartAtBiosCursor(ConsoleState& c, machine::Video& video) {
  const machine::ScreenPosition start = video.BiosCursor();
  c.cursorRow = static_cast<std::uint8_t>(std::min<int>(start.row + 1, c.screenRows));
  c.cursorColumn = static_cast<std::uint8_t>(std::min<int>(start.column + 1, c.screenWidth));
  c.scrollPending = false;
  if (c.cursorRow == c.screenRows) {
    c.cursorRow = c.windowBottom;
    c.scrollPending = true;
  }
}

}  // namespace

void SetUpConsole(Runtime& rt) {
  ConsoleState& c = rt.console;
  machine::Video& video = rt.machine.video();
  SetUpScreen(c, video);
  StartAtBiosCursor(c, video);
  c.startShape = video.CursorShape();
  c.cursorShape = c.startShape;
  SetCursorShape(rt, machine::kCursorHidden);
}

void RestoreConsoleScreen(Runtime& rt) {
  const ConsoleState& c = rt.console;
  machine::Video& video = rt.machine.video();
  // The output position is where the BIOS cursor word stands: the console
  // keeps it there, and DOS console output written after the console's own
  // (an error report, the key prompt) has moved it on.
  video.SetCursorPosition(video.BiosCursor());
  video.SetCursorShape(c.startShape);
  video.Flush();
}

}  // namespace morvalen
