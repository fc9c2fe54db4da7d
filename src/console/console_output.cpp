// The console primitives.
#include "console/console_output.h"

#include <algorithm>
#include <array>

#include "console/console_state.h"
#include "console/key_line.h"
#include "core/messages.h"
#include "core/runtime.h"

namespace morvalen {

namespace {

constexpr std::uint8_t kBlankAttribute = 0x07;
constexpr int kTabStop = 8;

enum class Route { kScreen, kStdout, kNowhere };

Route RouteOf(const ConsoleState& c) {
  if (!c.StdoutRedirected || c.forceScreen) return Route::kScreen;
  if (c.editEcho) return c.StdinRedirected ? Route::kNowhere : Route::kScreen;
  return Route::kStdout;
}

bool InWindow(const ConsoleState& c) {
  return c.cursorRow >= c.windowTop && c.cursorRow <= c.windowBottom;
}

// The byte acts on the screen instead of showing as a glyph.
bool IsScreenAction(const ConsoleState& c, std::uint8_t byte) {
  if (byte == 0x0D) return true;
  if (c.inputMode) return false;
  switch (byte) {
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return true;
    default:
      return false;
  }
}

void ScrollWindow(Runtime& rt) {
  const ConsoleState& c = rt.console;
  rt.machine.video().ScrollUp(static_cast<std::uint8_t>(c.windowTop - 1),
                              static_cast<std::uint8_t>(c.windowBottom - 1), 1, kBlankAttribute);
}

// Before the first screen output of the run, the TextWindow is scrolled once
// so that the program starts on a fresh windowBottom above the KeyLine.
void BeforeScreenOutput(Runtime& rt) {
  if (rt.console.scrollPending) {
    rt.console.scrollPending = false;
    ScrollWindow(rt);
  }
}

// Stores glyphs side by side at the output position and advances it; the
// BIOS cursor word follows to the position after the last glyph.
void StoreGlyphs(Runtime& rt, std::span<const std::uint8_t> glyphs) {
  ConsoleState& c = rt.console;
  machine::Video& video = rt.machine.video();
  video.StoreCells(
      {static_cast<std::uint8_t>(c.cursorRow - 1), static_cast<std::uint8_t>(c.cursorColumn - 1)},
      glyphs, c.textAttribute);
  c.cursorColumn = static_cast<std::uint8_t>(c.cursorColumn + glyphs.size());
  video.SetBiosCursor(
      {static_cast<std::uint8_t>(c.cursorRow - 1), static_cast<std::uint8_t>(c.cursorColumn - 1)});
}

void ScreenGlyph(Runtime& rt, std::uint8_t glyph) {
  if (rt.console.cursorColumn > rt.console.screenWidth) ScreenNewLine(rt);
  const std::array<std::uint8_t, 1> one{glyph};
  StoreGlyphs(rt, one);
}

void ClearWindow(Runtime& rt) {
  const ConsoleState& c = rt.console;
  rt.machine.video().ScrollUp(static_cast<std::uint8_t>(c.windowTop - 1),
                              static_cast<std::uint8_t>(c.windowBottom - 1), 0, kBlankAttribute);
  DrawKeyLine(rt);
}

// 09h: blanks up to the next tab stop.
void TabOnScreen(Runtime& rt) {
  do {
    ScreenGlyph(rt, 0x20);
  } while ((rt.console.cursorColumn - 1) % kTabStop != 0);
}

// 0Bh: the top left corner of the TextWindow.
void HomeInWindow(ConsoleState& c) {
  c.cursorRow = c.windowTop;
  c.cursorColumn = 1;
}

// 0Ch: the TextWindow cleared, the position at its top left corner.
void ClearScreen(Runtime& rt) {
  ClearWindow(rt);
  HomeInWindow(rt.console);
}

// 1Ch: one column on. At the right edge it goes to the start of the next row
// of the window; on the window's bottom row, or outside the window, it stays
// in the last column.
void CursorForward(ConsoleState& c) {
  if (c.cursorColumn < c.screenWidth) {
    ++c.cursorColumn;
  } else if (InWindow(c) && c.cursorRow != c.windowBottom) {
    ++c.cursorRow;
    c.cursorColumn = 1;
  } else {
    c.cursorColumn = c.screenWidth;
  }
}

// 1Dh: one column back. At the left edge it goes to the end of the row above
// within the window.
void CursorBack(ConsoleState& c) {
  if (c.cursorColumn > 1) {
    --c.cursorColumn;
  } else if (InWindow(c) && c.cursorRow != c.windowTop) {
    --c.cursorRow;
    c.cursorColumn = c.screenWidth;
  }
}

// 1Eh and 1Fh: a row up or down, within the window.
void CursorUp(ConsoleState& c) {
  if (InWindow(c) && c.cursorRow != c.windowTop) --c.cursorRow;
}

void CursorDown(ConsoleState& c) {
  if (InWindow(c) && c.cursorRow != c.windowBottom) ++c.cursorRow;
}

void ScreenAction(Runtime& rt, std::uint8_t byte) {
  ConsoleState& c = rt.console;
  switch (byte) {
    // clang-format off
    case 0x07: Beep(rt); break;
    case 0x09: TabOnScreen(rt); break;
    case 0x0A:
    case 0x0D: ScreenNewLine(rt); break;
    case 0x0B: HomeInWindow(c); break;
    case 0x0C: ClearScreen(rt); break;
    case 0x1C: CursorForward(c); break;
    case 0x1D: CursorBack(c); break;
    case 0x1E: CursorUp(c); break;
    case 0x1F: CursorDown(c); break;
    default: break;
      // clang-format on
  }
}

void WriteToScreen(Runtime& rt, std::uint8_t byte) {
  BeforeScreenOutput(rt);
  if (IsScreenAction(rt.console, byte)) {
    ScreenAction(rt, byte);
    // The BIOS cursor word follows the output position, so that DOS console
    // output (an error report, "*Break*") continues where this output ends.
    const ConsoleState& c = rt.console;
    rt.machine.video().SetBiosCursor({static_cast<std::uint8_t>(c.cursorRow - 1),
                                      static_cast<std::uint8_t>(c.cursorColumn - 1)});
  } else {
    ScreenGlyph(rt, byte);
  }
}

void WriteStdoutByte(machine::Dos& dos, std::uint8_t byte) {
  const std::array<std::uint8_t, 1> one{byte};
  // One byte per call; the result is not examined (a full disk loses output).
  [[maybe_unused]] const auto written = dos.Write(1, one);
}

void WriteToStdout(ConsoleState& c, machine::Dos& dos, std::uint8_t byte) {
  if (byte >= 0x20) {
    WriteStdoutByte(dos, byte);
    ++c.streamColumn;
    return;
  }
  if (byte == 0x0D || byte == 0x0A) {
    WriteStdoutByte(dos, 0x0D);
    WriteStdoutByte(dos, 0x0A);
  } else {
    WriteStdoutByte(dos, byte);
  }
  switch (byte) {
    case 0x09:
      c.streamColumn =
          static_cast<std::uint8_t>(((c.streamColumn - 1) / kTabStop + 1) * kTabStop + 1);
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
      c.streamColumn = 1;
      break;
    default:
      ++c.streamColumn;
  }
}

}  // namespace

void ScreenNewLine(Runtime& rt) {
  ConsoleState& c = rt.console;
  c.cursorColumn = 1;
  if (c.cursorRow == c.windowBottom) {
    ScrollWindow(rt);
  } else if (c.cursorRow == c.screenRows) {
    c.cursorRow = c.windowBottom;
    ScrollWindow(rt);
  } else {
    ++c.cursorRow;
  }
}

void ConsoleWriteChar(Runtime& rt, std::uint8_t byte) {
  switch (RouteOf(rt.console)) {
    case Route::kScreen:
      WriteToScreen(rt, byte);
      break;
    case Route::kStdout:
      WriteToStdout(rt.console, rt.dos(), byte);
      break;
    case Route::kNowhere:
      break;
  }
}

void ConsoleWriteText(Runtime& rt, std::span<const std::uint8_t> bytes) {
  ConsoleState& c = rt.console;
  if (RouteOf(c) == Route::kScreen && !c.inputMode && !bytes.empty() &&
      c.cursorColumn - 1 + static_cast<std::int32_t>(bytes.size()) <= c.screenWidth &&
      std::ranges::none_of(bytes, [](std::uint8_t b) { return b < 0x20; })) {
    BeforeScreenOutput(rt);
    StoreGlyphs(rt, bytes);
    return;
  }
  if (RouteOf(c) == Route::kStdout) {
    // Writing to standard output changes nothing the route depends on, so
    // it holds for the whole text: each byte is written as it comes. DOS
    // does not see the console's state, so the column is counted here and
    // stored when a control byte needs it and at the end.
    machine::Dos& dos = rt.dos();
    std::uint8_t column = c.streamColumn;
    for (const std::uint8_t& b : bytes) {
      if (b >= 0x20) {
        // One byte per call, written from where it lies in the text; the
        // result is not examined (a full disk loses output). (Held in a
        // named constant: a discarded result is stored to the stack first.)
        [[maybe_unused]] const auto written = dos.Write(1, std::span<const std::uint8_t>(&b, 1));
        ++column;
      } else {
        c.streamColumn = column;
        WriteToStdout(c, dos, b);
        column = c.streamColumn;
      }
    }
    c.streamColumn = column;
    return;
  }
  for (std::uint8_t b : bytes) ConsoleWriteChar(rt, b);
}

void ConsoleWriteText(Runtime& rt, std::string_view bytes) {
  ConsoleWriteText(rt, std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void ConsoleNewLine(Runtime& rt) {
  ConsoleWriteChar(rt, 0x0D);
}

std::uint8_t ConsoleColumn(Runtime& rt) {
  const ConsoleState& c = rt.console;
  return static_cast<std::uint8_t>((c.StdoutRedirected ? c.streamColumn : c.cursorColumn) - 1);
}

bool EnsureRoom(Runtime& rt, std::int32_t count) {
  const std::int32_t column = ConsoleColumn(rt);
  const std::int32_t width = rt.console.screenWidth;
  if (count < 256 && column <= width && count <= width - column) return true;
  if (column > 0) ConsoleNewLine(rt);
  return false;
}

void WriteBlanks(Runtime& rt, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) ConsoleWriteChar(rt, 0x20);
}

void ConsoleWriteMessage(Runtime& rt, std::uint16_t code) {
  if (code < 0x100) code = static_cast<std::uint16_t>(0x1000 + code);
  const std::optional<std::string_view> text = LookupMessage(code);
  if (!text) return;
  for (char ch : *text) {
    if (ch == '\0') break;
    ConsoleWriteChar(rt, static_cast<std::uint8_t>(ch));
  }
}

void Beep(Runtime& rt) {
  rt.dos().DirectOutput(0x07);
}

void SetCursorShape(Runtime& rt, std::uint16_t shape) {
  if (shape == rt.console.cursorShape) return;
  rt.console.cursorShape = shape;
  rt.machine.video().SetCursorShape(shape);
}

void SetCursor(Runtime& rt, std::uint8_t row, std::uint8_t column, std::uint16_t shape) {
  rt.machine.video().SetCursorPosition(
      {static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1)});
  SetCursorShape(rt, shape);
}

}  // namespace morvalen
