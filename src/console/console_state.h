// ConsoleState: the console's output position, screen size, text window and
// routing flags, and the little the console input keeps between its calls.
// One of each lives in the run-time context for the whole run.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/video.h"

namespace morvalen {

struct ConsoleState {
  // The output position, 1-based. After a glyph in the last column
  // cursorColumn holds screenWidth + 1, the position past the edge.
  std::uint8_t cursorRow = 1;
  std::uint8_t cursorColumn = 1;
  // The text mode: columns and rows; row screenRows is the KeyLine.
  std::uint8_t screenWidth = 80;
  std::uint8_t screenRows = 25;
  // The TextWindow: rows windowTop..windowBottom (1 .. screenRows - 1).
  std::uint8_t windowTop = 1;
  std::uint8_t windowBottom = 24;
  // 1-based column of the text written to a redirected standard output.
  std::uint8_t streamColumn = 1;
  // Attribute stored with every glyph written to the screen.
  std::uint8_t textAttribute = 0x07;

  // Set by start-up from the device information of handles 1 and 0.
  bool StdoutRedirected = false;
  bool StdinRedirected = false;
  // Set by the line editor while it runs / while a line is being edited.
  bool inputMode = false;
  bool editEcho = false;
  // The TextWindow must be scrolled up once before the first screen output.
  bool scrollPending = false;

  // A line end whose routing is forced to the screen (the second line end
  // after a typed line when only standard output is redirected).
  bool forceScreen = false;

  // The hardware cursor: the shape last set with BIOS 01h, and the shape the
  // display had when the program started (put back at exit).
  std::uint16_t cursorShape = machine::kCursorHidden;
  std::uint16_t startShape = machine::kCursorNormal;

  // The KeyLine display state (Ctrl-T); off when the program starts.
  bool keyLineOn = false;

  // The values converted from the last accepted input line, taken one by one
  // until EndInput releases them.
  std::vector<std::int16_t> heldValues;
  std::size_t nextHeld = 0;
};

}  // namespace morvalen
