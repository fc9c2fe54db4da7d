// The screen beneath the console: BIOS video services (interrupt 10h), the
// display memory of the text mode and the BIOS cursor word. Rows and columns
// are 0-based here, as the BIOS counts them.
//
// Two implementations: terminal_video.h drives a host terminal with escape
// sequences; memory_video.h keeps the cells in memory for tests.
#pragma once

#include <cstdint>
#include <span>

namespace morvalen::machine {

struct Cell {
  std::uint8_t glyph = 0x20;
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenPosition {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  bool operator==(const ScreenPosition&) const = default;
};

inline constexpr std::uint16_t kCursorHidden = 0x2707;
inline constexpr std::uint16_t kCursorNormal = 0x0707;
inline constexpr std::uint16_t kCursorInsert = 0x0407;

class Video {
 public:
  virtual ~Video() = default;

  // The text mode in force: columns (at most 255) and rows (at least 2).
  virtual std::uint8_t Columns() const = 0;
  virtual std::uint8_t Rows() const = 0;

  // Display memory: store glyphs side by side from (row, column) with one
  // attribute, and read a cell back.
  virtual void StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                          std::uint8_t attribute) = 0;
  virtual Cell CellAt(ScreenPosition at) const = 0;

  // BIOS cursor word of the active page (0040:0050): column low, row high.
  // At start it holds where the display's cursor was.
  virtual ScreenPosition BiosCursor() const = 0;
  virtual void SetBiosCursor(ScreenPosition at) = 0;

  // 01h: cursor shape (start line high byte, end line low byte; 2707h hides).
  virtual void SetCursorShape(std::uint16_t shape) = 0;
  virtual std::uint16_t CursorShape() const = 0;
  // 02h: hardware cursor position (also sets the BIOS cursor word).
  virtual void SetCursorPosition(ScreenPosition at) = 0;
  // 06h: scroll rows top..bottom (all columns) up by `lines`, filling with
  // blanks of `attribute`.
  virtual void ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                        std::uint8_t attribute) = 0;
  // 09h: `count` copies of a glyph with an attribute from the cursor on; the
  // cursor does not move.
  virtual void WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) = 0;
  // 0Eh: teletype output at the BIOS cursor (CR, LF, BEL and backspace act;
  // LF on the last row scrolls the whole screen). DOS console output uses it.
  virtual void Teletype(std::uint8_t byte) = 0;

  // Push what has been drawn to the display (before a key is awaited, before
  // direct output, at exit).
  virtual void Flush() = 0;
  // Put the display back as it was found (mode, scroll region, cursor).
  virtual void Restore() = 0;
};

}  // namespace morvalen::machine
