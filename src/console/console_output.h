// The console primitives beneath every print operation and the console
// input: one character writer with its routing (screen, standard output or
// nowhere), line ends, columns, the wrap rule, messages, the bell and the
// hardware cursor.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace morvalen {

struct Runtime;

// Writes one byte to the screen or to standard output, acting on the control
// codes (07h bell, 09h tab, 0Ah/0Dh new line, 0Bh home, 0Ch clear, 1Ch-1Fh
// cursor moves). While inputMode is set only 0Dh acts; the other bytes below
// 20h are shown as glyphs.
void ConsoleWriteChar(Runtime& rt, std::uint8_t byte);

// The same as ConsoleWriteChar for each byte in order; a text that ends on
// the current row without control bytes is stored in one pass.
void ConsoleWriteText(Runtime& rt, std::span<const std::uint8_t> bytes);
void ConsoleWriteText(Runtime& rt, std::string_view bytes);

// The line end: a carriage return through ConsoleWriteChar.
void ConsoleNewLine(Runtime& rt);

// The 0-based column of the next character, on the stream when standard
// output is redirected, else on the screen.
std::uint8_t ConsoleColumn(Runtime& rt);

// True when `count` characters still fit on the line; otherwise ends the
// line (unless it is at column 0) and returns false.
bool EnsureRoom(Runtime& rt, std::int32_t count);

// `count` blanks through ConsoleWriteChar; nothing for count <= 0.
void WriteBlanks(Runtime& rt, std::int32_t count);

// Writes the text of a message through ConsoleWriteChar. A code below 100h is
// an error number (message 1000h + code); a code without a text writes
// nothing.
void ConsoleWriteMessage(Runtime& rt, std::uint16_t code);

// The bell: 07h with DOS 06h, to standard output whether redirected or not.
void Beep(Runtime& rt);

// Moves the hardware cursor to (row, column), 1-based, and sets its shape
// when it differs from the shape last set.
void SetCursor(Runtime& rt, std::uint8_t row, std::uint8_t column, std::uint16_t shape);

// Sets the hardware cursor's shape when it differs from the shape last set.
void SetCursorShape(Runtime& rt, std::uint16_t shape);

// The new-line action on the screen: column 1 of the next row, scrolling the
// TextWindow on its last row.
void ScreenNewLine(Runtime& rt);

}  // namespace morvalen
