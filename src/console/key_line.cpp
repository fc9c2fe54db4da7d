// The KeyLine.
#include "console/key_line.h"

#include <cstdint>
#include <string>

#include "console/console_state.h"
#include "core/runtime.h"

namespace morvalen {

namespace {

// Draws the last screen row straight through the video interface, leaving the console's own output
// position unchanged. ToggleKeyLine flips the shared keyLineOn flag and DrawKeyLine renders
// whichever state it holds.
constexpr std::uint8_t kBlankAttribute = 0x07;
constexpr int kCellWidth = 8;

// The output position as the BIOS counts it (0-based), kept on the screen.
machine::ScreenPosition OutputPosition(const ConsoleState& c) {
  const int lastColumn = c.screenWidth - 1;
  // After a full row cursorColumn can be one past the edge: at width 80, column 81 gives 80 and is
  // held at 79.
  const int column = c.cursorColumn - 1 > lastColumn ? lastColumn : c.cursorColumn - 1;
  return {static_cast<std::uint8_t>(c.cursorRow - 1), static_cast<std::uint8_t>(column)};
}

}  // namespace

void DrawKeyLine(Runtime& rt) {
  ConsoleState& c = rt.console;
  machine::Video& video = rt.machine.video();
  const machine::ScreenPosition row{static_cast<std::uint8_t>(c.screenRows - 1), 0};
  if (!c.keyLineOn) {
    video.SetCursorPosition(row);
    video.WriteRepeated(0x20, kBlankAttribute, c.screenWidth);
  } else {
    std::string cells;
    for (int key = 1; key <= c.screenWidth / kCellWidth; ++key) {
      std::string cell = std::to_string(key);
      // Padding keeps the cells aligned for one- and two-digit numbers: width 80 gives ten cells,
      // the last "10" and six blanks.
      cell.resize(kCellWidth, ' ');
      cells += cell;
    }
    video.StoreCells(row, {reinterpret_cast<const std::uint8_t*>(cells.data()), cells.size()},
                     c.textAttribute);
  }
  video.SetCursorPosition(OutputPosition(c));
}

void ToggleKeyLine(Runtime& rt) {
  ConsoleState& c = rt.console;
  c.keyLineOn = !c.keyLineOn;
  // The flag has already changed here, so a later DrawKeyLine shows the new state.
  if (c.StdinRedirected && c.StdoutRedirected) return;
  DrawKeyLine(rt);
}

}  // namespace morvalen
