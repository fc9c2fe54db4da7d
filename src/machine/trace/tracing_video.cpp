/*
 * Forwards each BIOS video service to inner_ and then writes its line, built from the arguments
 * alone except in WriteRepeated, which also asks for the cursor. These services return nothing, so
 * the lines end in a fixed "ok".
 */
#include "machine/trace/tracing_video.h"

#include <string>

namespace morvalen::machine {
namespace {

// Rows and columns stay 0-based, so the top left corner is "row=0 column=0". to_string widens the
// bytes to numbers; appended directly they would become characters.
std::string Position(ScreenPosition at) {
  return "row=" + std::to_string(at.row) + " column=" + std::to_string(at.column);
}

}  // namespace

void TracingVideo::SetCursorShape(std::uint16_t shape) {
  inner_.SetCursorShape(shape);
  trace_.Line("int 10h 01h cursor shape " + TraceHex(shape, 4) + " -> ok");
}

void TracingVideo::SetCursorPosition(ScreenPosition at) {
  inner_.SetCursorPosition(at);
  trace_.Line("int 10h 02h cursor position " + Position(at) + " -> ok");
}

void TracingVideo::ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                            std::uint8_t attribute) {
  inner_.ScrollUp(top, bottom, lines, attribute);
  trace_.Line("int 10h 06h scroll up rows=" + std::to_string(top) + ".." + std::to_string(bottom) +
              " lines=" + std::to_string(lines) + " attribute=" + TraceHex(attribute, 2) +
              " -> ok");
}

void TracingVideo::WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) {
  // The cursor does not move: where the copies start is where it stands.
  const ScreenPosition at = inner_.BiosCursor();
  // The position was fetched before this call, so the line names the cell where the first copy
  // goes.
  inner_.WriteRepeated(glyph, attribute, count);
  trace_.Line("int 10h 09h write " + TraceHex(glyph, 2) + " attribute=" + TraceHex(attribute, 2) +
              " count=" + std::to_string(count) + " at " + Position(at) + " -> ok");
}

void TracingVideo::Teletype(std::uint8_t byte) {
  inner_.Teletype(byte);
  trace_.Line("int 10h 0Eh teletype " + TraceHex(byte, 2) + " -> ok");
}

}  // namespace morvalen::machine
