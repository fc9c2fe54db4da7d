// The character writer: control codes on the screen, glyphs in input mode,
// routing, the stream column, messages and the bell.
#include "console/console_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_state.h"
#include "console_fixture.h"

namespace morvalen {
namespace {

using testing::ConsoleRig;

// Rows and columns in the cases are 1-based like the console's own cursor, while the rig's start
// {1, 2} is 0-based: row 2, column 3.
TEST(ConsoleWriteChar, ControlCodesOnTheScreen) {
  // On a 10x5 screen (TextWindow rows 1-4) starting at row 2, column 3.
  struct Case {
    const char* name;
    std::string bytes;
    int row;
    int column;
    std::string row2;  // what row 2 shows afterwards
  };
  // Traced from column 3: a tab goes to the stop at 9. Seven "right" codes reach column 10 and the
  // eighth wraps to row 3, column 1. Two "left" codes reach column 1 and the third goes to row 1,
  // column 10. The last case gives its lengths explicitly because its zero byte would otherwise
  // end the string.
  const Case cases[] = {
      {"tab to the next stop", "\t", 2, 9, ""},
      // From column 9 (a stop) a whole stop: the blanks wrap onto row 3.
      {"tab from a stop moves a whole stop", "abcdef\t", 3, 9, "  abcdef"},
      {"line feed", "\n", 3, 1, ""},
      {"carriage return writes nothing", "ab\r", 3, 1, "  ab"},
      {"home", "\x0b", 1, 1, ""},
      {"right", "\x1c", 2, 4, ""},
      {"right from the last column goes to the next row", "\x1c\x1c\x1c\x1c\x1c\x1c\x1c\x1c", 3, 1,
       ""},
      {"left", "\x1d", 2, 2, ""},
      {"left from column 1 goes to the last column above", "\x1d\x1d\x1d", 1, 10, ""},
      {"up", "\x1e", 1, 3, ""},
      {"up stops at the window top", "\x1e\x1e", 1, 3, ""},
      {"down", "\x1f\x1f", 4, 3, ""},
      {"down stops at the window bottom", "\x1f\x1f\x1f\x1f", 4, 3, ""},
      {"other control bytes are glyphs", std::string("\x01\x08\x1b\x00", 4), 2, 7,
       std::string("  \x01\x08\x1b\x00", 6)},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so that no cursor or screen content carries over.
    ConsoleRig rig({}, 10, 5, {1, 2});
    for (char b : c.bytes) ConsoleWriteChar(rig.rt, static_cast<std::uint8_t>(b));
    EXPECT_EQ(rig.rt.console.cursorRow, c.row) << c.name;
    EXPECT_EQ(rig.rt.console.cursorColumn, c.column) << c.name;
    // Trailing blanks are not part of the row text, so an untouched row compares equal to "".
    EXPECT_EQ(rig.Row(2), c.row2) << c.name;
    // DOS output continues at the output position.
    EXPECT_EQ(rig.screen().BiosCursor().row, c.row - 1) << c.name;
  }
}

TEST(ConsoleWriteChar, RightAndLeftStayPutOnTheKeyLineRowAndAtTheWindowEdges) {
  // Going right from here would wrap onto row 5, which lies below the window, so the cursor must
  // stay. The second rig tests the opposite corner, where going left has no row above to go to.
  ConsoleRig rig({}, 10, 5, {3, 9});  // row 4 = windowBottom, last column
  ConsoleWriteChar(rig.rt, 0x1C);
  EXPECT_EQ(rig.rt.console.cursorRow, 4);
  EXPECT_EQ(rig.rt.console.cursorColumn, 10);
  ConsoleRig top({}, 10, 5, {0, 0});
  ConsoleWriteChar(top.rt, 0x1D);
  EXPECT_EQ(top.rt.console.cursorRow, 1);
  EXPECT_EQ(top.rt.console.cursorColumn, 1);
}

TEST(ConsoleWriteChar, ClearScreenBlanksTheWindowAndKeepsTheKeyLineRow) {
  ConsoleRig rig({}, 10, 5, {2, 4});
  rig.screen().Fill('x', 0x1F);
  ConsoleWriteChar(rig.rt, 0x0C);
  EXPECT_EQ(rig.screen().Screen(), (std::vector<std::string>{"", "", "", "", ""}));
  // The fill used attribute 1Fh, so 07h here shows that clearing stores the attribute as well as
  // the blank.
  EXPECT_EQ(rig.screen().CellAt({1, 1}).attribute, 0x07);
  EXPECT_EQ(rig.rt.console.cursorRow, 1);
  EXPECT_EQ(rig.rt.console.cursorColumn, 1);
}

TEST(ConsoleWriteChar, InInputModeOnlyTheCarriageReturnActs) {
  ConsoleRig rig({}, 80, 25, {0, 0});
  rig.rt.console.inputMode = true;
  // Outside input mode these codes, FFh apart, would ring, move or clear. Here each takes one cell
  // as a glyph, so the seven bytes fill columns 1 to 7.
  ConsoleWriteText(rig.rt, std::string_view("\x07\x09\x0a\x0b\x0c\x1c\xff", 7));
  EXPECT_EQ(rig.Row(1), "\x07\x09\x0a\x0b\x0c\x1c\xff");
  EXPECT_EQ(rig.Direct(), "");  // no bell
  ConsoleWriteChar(rig.rt, 0x0D);
  EXPECT_EQ(rig.rt.console.cursorRow, 2);
}

TEST(ConsoleWriteChar, TheBellAndTheBeepGoToStandardOutput) {
  ConsoleRig rig({}, 80, 25, {0, 0});
  ConsoleWriteChar(rig.rt, 0x07);
  Beep(rig.rt);
  // One 07h from the written character and one from Beep, both through function 06h; the empty row
  // shows that no glyph was drawn.
  EXPECT_EQ(rig.Direct(), "\x07\x07");
  EXPECT_EQ(rig.Row(1), "");
}

TEST(ConsoleWriteChar, Routing) {
  struct Case {
    bool output, input, inputMode, editEcho;
    bool screen, stream;
  };
  // With output not redirected the character goes to the screen. With output redirected it goes to
  // the stream, unless editEcho is set: then it goes to the screen, or nowhere if input is
  // redirected too.
  const Case cases[] = {
      {false, false, false, false, true, false}, {false, true, true, true, true, false},
      {true, false, false, false, false, true},  {true, false, true, true, true, false},
      {true, true, true, true, false, false},    {true, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    ConsoleRig rig({.output = c.output, .input = c.input}, 80, 25, {0, 0});
    rig.rt.console.inputMode = c.inputMode;
    rig.rt.console.editEcho = c.editEcho;
    ConsoleWriteChar(rig.rt, 'z');
    // The four flags printed on failure identify the case: 1011 is redirected output in input mode
    // with editEcho.
    EXPECT_EQ(rig.Row(1) == "z", c.screen) << c.output << c.input << c.inputMode << c.editEcho;
    EXPECT_EQ(rig.out() == "z", c.stream) << c.output << c.input << c.inputMode << c.editEcho;
  }
}

TEST(ConsoleWriteChar, TheStreamGetsEveryByteAndFollowsItsColumn) {
  ConsoleRig rig({.output = true});
  // Codes that would move the screen cursor are sent as they are; only the line feed changes, into
  // CR LF. So seven bytes become eight.
  ConsoleWriteText(rig.rt, std::string_view("ab\tc\x0b\x1c\n", 7));
  EXPECT_EQ(rig.out(), std::string("ab\tc\x0b\x1c\r\n", 8));
  EXPECT_EQ(rig.Writes().calls, 8);  // one byte per call, CR LF in two
  EXPECT_EQ(rig.rt.console.streamColumn, 1);
  ConsoleWriteText(rig.rt, "abc\t");
  // "abc" leads from column 1 to 4 and the tab to the stop at 9. ConsoleColumn counts from 0 and
  // gives 8. The next tab starts on a stop and moves a whole one, to 17.
  EXPECT_EQ(rig.rt.console.streamColumn, 9);
  EXPECT_EQ(ConsoleColumn(rig.rt), 8);
  ConsoleWriteText(rig.rt, "\t");
  EXPECT_EQ(rig.rt.console.streamColumn, 17);
}

TEST(ConsoleWriteText, AOnePassStoreShowsWhatCharacterByCharacterShows) {
  // On ten columns these are a text that fits, one that fills the row exactly, one that wraps by a
  // character, and one with a control code inside.
  const std::string texts[] = {"hello", std::string(10, 'w'), std::string(11, 'v'), "a\tb"};
  for (const std::string& text : texts) {
    ConsoleRig whole({}, 10, 4, {1, 0});
    ConsoleRig single({}, 10, 4, {1, 0});
    ConsoleWriteText(whole.rt, text);
    for (char c : text) ConsoleWriteChar(single.rt, static_cast<std::uint8_t>(c));
    EXPECT_EQ(whole.screen().Screen(), single.screen().Screen()) << text;
    EXPECT_EQ(whole.rt.console.cursorColumn, single.rt.console.cursorColumn) << text;
    EXPECT_EQ(whole.rt.console.cursorRow, single.rt.console.cursorRow) << text;
    // The BIOS cursor is compared too, because DOS output continues from there.
    EXPECT_EQ(whole.screen().BiosCursor(), single.screen().BiosCursor()) << text;
  }
}

TEST(ConsoleWriteMessage, ErrorNumbersAndCodesWithoutAText) {
  ConsoleRig rig({.output = true});
  ConsoleWriteMessage(rig.rt, 6);
  ConsoleWriteMessage(rig.rt, 0x1006);
  ConsoleWriteMessage(rig.rt, 0x8000);
  const std::string before = rig.out();
  ConsoleWriteMessage(rig.rt, 0x7777);
  // 6 and 1006h give the same text. The messages run together because no line end is added. The
  // unknown code 7777h then adds nothing.
  EXPECT_EQ(before, "OverflowOverflowRedo from start");
  EXPECT_EQ(rig.out(), before);
}

TEST(WriteBlanksAndEnsureRoom, Edges) {
  ConsoleRig rig({.output = true});
  WriteBlanks(rig.rt, 0);
  WriteBlanks(rig.rt, -3);
  EXPECT_EQ(rig.out(), "");
  EXPECT_TRUE(EnsureRoom(rig.rt, 80));
  EXPECT_FALSE(EnsureRoom(rig.rt, 81));  // at column 0: no line end
  // 256 would become 0 if cut to a byte, and would then seem to fit.
  EXPECT_FALSE(EnsureRoom(rig.rt, 256));
  EXPECT_EQ(rig.out(), "");
  WriteBlanks(rig.rt, 3);
  // Three blanks leave 77 of the 80 columns, so 77 fits. 78 does not, and as the column is no
  // longer 0 the refusal also writes the CR LF seen below.
  EXPECT_TRUE(EnsureRoom(rig.rt, 77));
  EXPECT_FALSE(EnsureRoom(rig.rt, 78));
  EXPECT_EQ(rig.out(), "   \r\n");
}

}  // namespace
}  // namespace morvalen
