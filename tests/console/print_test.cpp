// The print operations and the wrap rule, on the screen and on a redirected
// standard output.
#include "console/print.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console_output.h"
#include "console/console_state.h"
#include "console_fixture.h"
#include "core/text_space.h"

namespace morvalen {
namespace {

using testing::ConsoleRig;

void ProgressLine(Runtime& rt, std::int16_t index) {
  PrintIntegerAdjacent(rt, 36);
  PrintIntegerEndOfLine(rt, index);
}

TEST(PrintItems, ItemBytesOnARedirectedStandardOutput) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> print;
    std::string bytes;
  };
  const Case cases[] = {
      {"progress line 1", [](Runtime& rt) { ProgressLine(rt, 1); }, " 36  1 \r\n"},
      {"progress line 12", [](Runtime& rt) { ProgressLine(rt, 12); }, " 36  12 \r\n"},
      {"negative", [](Runtime& rt) { PrintIntegerAdjacent(rt, -5); }, "-5 "},
      {"smallest integer", [](Runtime& rt) { PrintIntegerAdjacent(rt, -32768); }, "-32768 "},
      {"zero", [](Runtime& rt) { PrintIntegerAdjacent(rt, 0); }, " 0 "},
      {"smallest long", [](Runtime& rt) { PrintLongAdjacent(rt, INT32_MIN); }, "-2147483648 "},
      {"largest long", [](Runtime& rt) { PrintLongEndOfLine(rt, INT32_MAX); }, " 2147483647 \r\n"},
      {"text as it is", [](Runtime& rt) { PrintTextAdjacent(rt, "ab\tc"); }, "ab\tc"},
      {"zone from 0", [](Runtime& rt) { PrintTextNextZone(rt, "x"); }, "x" + std::string(13, ' ')},
      // The tab stop is found from the column the text's own bytes reached
      // (column 11: to 17), and the next zone from there (column 18: to 29).
      {"tab after ten bytes",
       [](Runtime& rt) {
         PrintTextAdjacent(rt, "abcdefghij\t");
         PrintTextNextZone(rt, "x");
       },
       "abcdefghij\tx" + std::string(11, ' ')},
  };
  for (const Case& c : cases) {
    ConsoleRig rig({.output = true});
    c.print(rig.rt);
    EXPECT_EQ(rig.out(), c.bytes) << c.name;
    // One byte per DOS call.
    EXPECT_EQ(rig.Writes().largest, 1u) << c.name;
  }
}

TEST(PrintItems, ProgressLinesOnTheScreen) {
  ConsoleRig rig({}, 80, 25, {3, 0});
  ProgressLine(rig.rt, 1);
  ProgressLine(rig.rt, 12);
  EXPECT_EQ(rig.Row(4), " 36  1");
  EXPECT_EQ(rig.Row(5), " 36  12");
  EXPECT_EQ(rig.rt.console.cursorRow, 6);
  EXPECT_EQ(rig.rt.console.cursorColumn, 1);
  EXPECT_EQ(rig.screen().CellAt({3, 1}).attribute, 0x07);
}

TEST(PrintItems, WrapRuleAndZones) {
  // Each case starts at a 0-based column of an 80-column line (screen and
  // stream alike) and prints one thing; the result is where the item went.
  struct Case {
    const char* name;
    int column;
    std::function<void(Runtime&)> print;
    bool newLineFirst;    // the item was moved to a new line
    std::string written;  // what followed on the line the item went to
  };
  const Case cases[] = {
      {"length 5 at 75 fits", 75, [](Runtime& rt) { PrintIntegerAdjacent(rt, 123); }, false,
       " 123 "},
      {"length 6 at 75 moves", 75, [](Runtime& rt) { PrintIntegerAdjacent(rt, 1234); }, true,
       " 1234 "},
      {"zone at 0: 14 blanks", 0, [](Runtime& rt) { PrintTextNextZone(rt, ""); }, false,
       std::string(14, ' ')},
      {"zone at 13: one blank", 13, [](Runtime& rt) { PrintTextNextZone(rt, ""); }, false, " "},
      {"zone at 56: line end", 56, [](Runtime& rt) { PrintTextNextZone(rt, ""); }, true, ""},
      {"long item at 0 is written", 0,
       [](Runtime& rt) {
         const std::string w(81, 'w');
         PrintTextAdjacent(rt, std::string_view(w));
       },
       false, std::string(81, 'w')},
  };
  for (const Case& c : cases) {
    for (bool redirected : {false, true}) {
      ConsoleRig rig({.output = redirected}, 80, 25, {0, 0});
      const std::string lead(static_cast<std::size_t>(c.column), '.');
      ConsoleWriteText(rig.rt, lead);
      rig.ForgetOutput();
      c.print(rig.rt);
      const std::string prefix = c.newLineFirst ? "\r\n" : "";
      if (redirected) {
        EXPECT_EQ(rig.out(), prefix + c.written) << c.name << " (stream)";
      } else {
        // The first two rows read as one run of cells.
        const std::string cells = rig.screen().RowCells(0) + rig.screen().RowCells(1);
        const std::string expected = c.newLineFirst
                                         ? lead + std::string(80 - lead.size(), ' ') + c.written
                                         : lead + c.written;
        EXPECT_EQ(cells.substr(0, expected.size()), expected) << c.name;
      }
    }
  }
}

TEST(PrintItems, AnItemEndingInTheLastColumnLeavesThePositionPastTheEdge) {
  ConsoleRig rig({}, 80, 25, {0, 75});
  PrintIntegerAdjacent(rig.rt, 123);
  EXPECT_EQ(rig.rt.console.cursorColumn, 81);
  EXPECT_EQ(rig.rt.console.cursorRow, 1);
  // The next glyph starts the next row.
  ConsoleWriteChar(rig.rt, 'x');
  EXPECT_EQ(rig.Row(2), "x");
}

TEST(PrintItems, AFullLineThenEndOfLineMovesDownOneRowOnly) {
  ConsoleRig rig({}, 80, 25, {0, 0});
  const std::string full(80, 'a');
  PrintTextEndOfLine(rig.rt, std::string_view(full));
  PrintIntegerAdjacent(rig.rt, 7);
  EXPECT_EQ(rig.Row(1), std::string(80, 'a'));
  EXPECT_EQ(rig.Row(2), " 7");
}

TEST(PrintItems, TheStreamWrapsOnlyThroughTheWrapRule) {
  ConsoleRig rig({.output = true});
  for (int i = 0; i < 12; ++i) PrintIntegerAdjacent(rig.rt, 12345);  // 7 bytes each
  // 11 items make 77 columns; the 12th would pass column 80.
  std::string expected;
  for (int i = 0; i < 11; ++i) expected += " 12345 ";
  expected += "\r\n 12345 ";
  EXPECT_EQ(rig.out(), expected);
  EXPECT_EQ(rig.rt.console.streamColumn, 8);
}

TEST(PrintItems, ANewLineOnTheWindowBottomScrollsTheWindowAndKeepsTheKeyLine) {
  ConsoleRig rig({}, 80, 25, {23, 0});
  rig.screen().StoreCells(
      {24, 0}, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("KEYS"), 4),
      0x07);
  rig.screen().StoreCells(
      {0, 0}, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("TOP"), 3), 0x07);
  ProgressLine(rig.rt, 1);
  EXPECT_EQ(rig.Row(1), "");  // "TOP" scrolled away
  EXPECT_EQ(rig.Row(23), " 36  1");
  EXPECT_EQ(rig.Row(24), "");
  EXPECT_EQ(rig.Row(25), "KEYS");
  EXPECT_EQ(rig.rt.console.cursorRow, 24);
}

TEST(PrintItems, AStartOnTheKeyLineRowScrollsOnceBeforeTheFirstOutput) {
  ConsoleRig rig({}, 80, 25, {24, 0});
  rig.screen().StoreCells(
      {23, 0}, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("C>run"), 5),
      0x07);
  EXPECT_TRUE(rig.rt.console.scrollPending);
  EXPECT_EQ(rig.rt.console.cursorRow, 24);
  ProgressLine(rig.rt, 1);
  // The first output scrolled once, so the progress line went to row 24
  // above a free KeyLine row; its line end scrolled again.
  EXPECT_EQ(rig.Row(22), "C>run");
  EXPECT_EQ(rig.Row(23), " 36  1");
  EXPECT_EQ(rig.Row(24), "");
  EXPECT_EQ(rig.screen().scrolls(), 2);
  EXPECT_FALSE(rig.rt.console.scrollPending);
}

TEST(PrintItems, ATemporaryTextIsReleasedOnceWritten) {
  ConsoleRig rig({.output = true});
  Text text = NewText(rig.rt, "hello");
  ASSERT_GT(rig.rt.nearData.used(), 0u);
  PrintTextEndOfLine(rig.rt, std::move(text));
  EXPECT_EQ(rig.rt.nearData.used(), 0u);
  EXPECT_EQ(rig.out(), "hello\r\n");
}

}  // namespace
}  // namespace morvalen
