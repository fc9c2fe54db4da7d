/*
 * Checks a text screen held in memory by drawing on it through the video calls and reading back
 * its cells, rows and cursor. Each test builds its own small screen, so edges and scrolling are
 * reached with a few bytes. Positions are {row, column} from zero. RowText and Screen give rows
 * with trailing blanks cut, while RowCells keeps the full width.
 */
#include "machine/terminal/memory_video.h"
#include "support/byte_span.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace morvalen::machine {
namespace {

using testing::Bytes;

TEST(MemoryVideo, StartsBlankWithTheGivenModeAndPosition) {
  MemoryVideo video(40, 10, {9, 3}, 0x0607);
  EXPECT_EQ(video.Columns(), 40);
  EXPECT_EQ(video.Rows(), 10);
  EXPECT_EQ(video.BiosCursor(), (ScreenPosition{9, 3}));
  EXPECT_EQ(video.CursorShape(), 0x0607);
  EXPECT_EQ(video.CellAt({5, 5}), (Cell{0x20, 0x07}));
  EXPECT_EQ(video.RowCells(0), std::string(40, ' '));
}

TEST(MemoryVideo, StoredCellsReadBackAndContinueOnTheNextRow) {
  MemoryVideo video(4, 3);
  video.StoreCells({0, 2}, Bytes("abcd"), 0x1F);
  EXPECT_EQ(video.RowText(0), "  ab");
  EXPECT_EQ(video.RowText(1), "cd");
  EXPECT_EQ(video.CellAt({1, 0}), (Cell{'c', 0x1F}));
  // Past the last cell the store is dropped, nothing else is touched.
  video.StoreCells({2, 3}, Bytes("xyz"), 0x07);
  // {2, 3} is the last cell of the 4x3 screen, so only the x fits. Row 0 is checked next to show
  // that y and z did not wrap to the top.
  EXPECT_EQ(video.RowText(2), "   x");
  EXPECT_EQ(video.RowText(0), "  ab");
}

// Both row bounds are inclusive: scrolling rows 0 to 2 by one turns a, b, c into b, c, blank, and
// d in row 3 stays.
TEST(MemoryVideo, ScrollMovesOnlyTheGivenRows) {
  MemoryVideo video(3, 4);
  for (std::uint8_t row = 0; row < 4; ++row) {
    const std::array<std::uint8_t, 1> glyph{static_cast<std::uint8_t>('a' + row)};
    video.StoreCells({row, 0}, glyph, 0x07);
  }
  video.ScrollUp(0, 2, 1, 0x07);
  EXPECT_EQ(video.Screen(), (std::vector<std::string>{"b", "c", "", "d"}));
  video.ScrollUp(0, 2, 0, 0x70);  // 0 lines blanks the whole area
  EXPECT_EQ(video.Screen(), (std::vector<std::string>{"", "", "", "d"}));
  // Blanked cells take the attribute passed to the scroll, not the 07h they held before.
  EXPECT_EQ(video.CellAt({1, 1}).attribute, 0x70);
}

TEST(MemoryVideo, WriteRepeatedLeavesTheCursorWhereItWas) {
  MemoryVideo video(5, 3);
  video.SetCursorPosition({2, 1});
  // Ten are asked for, but from column 1 only four cells are left on this last row. The excess
  // must not scroll the screen.
  video.WriteRepeated('-', 0x07, 10);
  EXPECT_EQ(video.RowText(2), " ----");
  EXPECT_EQ(video.BiosCursor(), (ScreenPosition{2, 1}));
  EXPECT_EQ(video.HardwareCursor(), (ScreenPosition{2, 1}));
}

TEST(MemoryVideo, TeletypeActsOnControlsWrapsAndScrollsTheWholeScreen) {
  MemoryVideo video(4, 2, {1, 0});
  // The literal is split after \x08 because a hex escape takes in every hex digit that follows,
  // and c is one.
  for (std::uint8_t b : Bytes("ab\x08"
                              "c\x07\r\nxyzw"))
    video.Teletype(b);
  // "ab", backspace, "c" over "b"; BEL rings; CR LF on the last row scrolls
  // everything; "xyzw" fills the row and wraps, which scrolls again.
  EXPECT_EQ(video.bells(), 1);
  // The line feed moves "ac" up to row 0, then the wrap after w pushes it off and puts "xyzw"
  // there, leaving the cursor at the start of a blank row 1.
  EXPECT_EQ(video.Screen(), (std::vector<std::string>{"xyzw", ""}));
  EXPECT_EQ(video.BiosCursor(), (ScreenPosition{1, 0}));
}

TEST(MemoryVideo, CountsShapeChangesOnlyWhenTheShapeDiffers) {
  MemoryVideo video;
  video.SetCursorShape(kCursorNormal);
  video.SetCursorShape(kCursorHidden);
  video.SetCursorShape(kCursorHidden);
  // A new screen already has the normal shape, so the first call counts nothing, the change to
  // hidden counts one, and its repeat adds none.
  EXPECT_EQ(video.shapeChanges(), 1);
  EXPECT_EQ(video.CursorShape(), kCursorHidden);
}

}  // namespace
}  // namespace morvalen::machine
