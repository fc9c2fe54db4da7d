// The line editor's keys, their echo on the in-memory screen, the line
// limit, the KeyLine and the break.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/console_state.h"
#include "console/editor_keys.h"
#include "console/input_items.h"
#include "console_fixture.h"

namespace morvalen {
namespace {

using testing::ConsoleRig;
using testing::ProcessExit;
namespace keys = machine::keys;

using Script = std::vector<std::uint16_t>;

// Feeds scripted keys to the line editor and compares the finished line, the screen, the cursor
// and the beeps. Scripts are built from text and repeated key codes joined with +, and are queued
// in the rig before ReadLine, which consumes them up to Enter or a break. The editor leaves its
// results in two places: the line in the LineEditor object, and the cursor and mode flags in the
// console state that outlives it. Characters are widened through an unsigned byte, so that FFh
// becomes key 00FFh and not FFFFh.
Script T(std::string_view text) {
  Script script;
  for (char c : text) script.push_back(static_cast<std::uint8_t>(c));
  return script;
}
// The key stays 16 bits wide because extended keys such as 47E0h carry their code in the high
// byte.
Script K(std::uint16_t key, int times = 1) {
  return Script(static_cast<std::size_t>(times), key);
}
// The left script is taken by value and extended, so chained sums leave their operands as they
// were.
Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The editor's line carries one closing element after the text, which is cut off here. Call this
// only after ReadLine has returned, since an empty range has no last element to drop.
std::string LineOf(const LineEditor& editor) {
  const auto line = editor.line();
  return std::string(line.begin(), line.end() - 1);
}

// Counts the 07h bytes in the direct console output, so it works even when standard output is
// redirected.
int Beeps(ConsoleRig& rig) {
  const std::string direct = rig.Direct();
  return static_cast<int>(std::count(direct.begin(), direct.end(), '\x07'));
}

// The beep count comes last and defaults to 0, so only cases with refused keys need to give it.
struct KeyCase {
  const char* name;
  Script keys;
  std::string line;
  int cursorColumn;  // 1-based, where the cursor stood when Enter came
  int beeps = 0;
};

TEST(LineEditorKeys, EachKeyOnTheScreen) {
  // The double blank makes the word keys cross a run of blanks: the words start at indexes 0, 4
  // and 9.
  const std::string words = "one two  three";
  // The cursor column is the index plus one. In "overtype inside", two Lefts from index 3 reach
  // index 1, X replaces b, and the cursor stands at index 2, column 3. Tab fills with blanks up to
  // the next multiple of 8: from index 2 it reaches 8, and c then leaves column 10; from index 8,
  // already a stop, it goes on to 16. Many cases type an X last, because the place where it lands
  // shows both the cursor position and whether insert mode is on.
  const KeyCase cases[] = {
      {"typing", T("abc"), "abc", 4},
      {"overtype inside", T("abc") + K(keys::kLeft, 2) + T("X"), "aXc", 3},
      {"insert inside", T("abc") + K(keys::kLeft, 2) + K(keys::kIns) + T("XY"), "aXYbc", 4},
      {"Ins twice is overtype", T("abc") + K(keys::kLeft) + K(keys::kIns, 2) + T("X"), "abX", 4},
      {"Ctrl-R switches insert", T("abc") + K(keys::kLeft) + K(0x12) + T("X"), "abXc", 4},
      {"Home", T("abc") + K(keys::kHome) + T("X"), "Xbc", 2},
      {"Home ends insert mode", T("abc") + K(keys::kIns) + K(keys::kHome) + T("X"), "Xbc", 2},
      {"Ctrl-K is Home", T("abc") + K(0x0B) + T("X"), "Xbc", 2},
      {"grey Home", T("abc") + K(0x47E0) + T("X"), "Xbc", 2},
      {"End", T("abc") + K(keys::kHome) + K(keys::kEnd) + T("d"), "abcd", 5},
      {"Ctrl-N is End", T("abc") + K(keys::kHome) + K(0x0E) + T("d"), "abcd", 5},
      {"Backspace at the end", T("abc") + K(keys::kBackspace), "ab", 3},
      {"Backspace inside", T("abc") + K(keys::kLeft) + K(keys::kBackspace), "ac", 2},
      {"Backspace at index 0", T("abc") + K(keys::kHome) + K(keys::kBackspace), "bc", 1},
      {"Backspace on an empty line", K(keys::kBackspace), "", 1},
      {"Ctrl-H is Backspace", T("abc") + K(0x08), "ab", 3},
      {"Backspace keeps insert mode",
       T("abc") + K(keys::kLeft) + K(keys::kIns) + K(keys::kBackspace) + T("X"), "aXc", 3},
      {"Del under the cursor", T("abc") + K(keys::kHome) + K(keys::kDel), "bc", 1},
      {"Del at the end", T("abc") + K(keys::kDel), "abc", 4},
      {"Esc", T("abc") + K(keys::kLeft) + K(keys::kEsc), "", 1},
      {"Ctrl-U is Esc", T("abc") + K(0x15) + T("d"), "d", 2},
      {"Ctrl-End", T("abcdef") + K(keys::kLeft, 3) + K(keys::kCtrlEnd), "abc", 4},
      {"Ctrl-E is Ctrl-End", T("abcdef") + K(keys::kLeft, 3) + K(0x05), "abc", 4},
      {"Right at the end types a blank", T("ab") + K(keys::kRight) + T("c"), "ab c", 5},
      {"Right inside", T("abc") + K(keys::kHome) + K(keys::kRight) + T("X"), "aXc", 3},
      {"Ctrl-\\ is Right", T("abc") + K(keys::kHome) + K(0x1C) + T("X"), "aXc", 3},
      {"Left at index 0 stays", K(keys::kLeft) + T("a"), "a", 2},
      {"Ctrl-] is Left", T("abc") + K(0x1D) + T("X"), "abX", 4},
      {"word right", T(words) + K(keys::kHome) + K(keys::kCtrlRight) + T("X"), "one Xwo  three", 6},
      {"word right twice", T(words) + K(keys::kHome) + K(keys::kCtrlRight, 2) + T("X"),
       "one two  Xhree", 11},
      {"word right stops at the end", T("ab ") + K(keys::kHome) + K(keys::kCtrlRight, 2) + T("X"),
       "ab X", 5},
      {"Ctrl-F is word right", T(words) + K(keys::kHome) + K(0x06) + T("X"), "one Xwo  three", 6},
      {"word left", T(words) + K(keys::kCtrlLeft) + T("X"), "one two  Xhree", 11},
      {"word left twice", T(words) + K(keys::kCtrlLeft, 2) + T("X"), "one Xwo  three", 6},
      {"word left from inside a word", T("one two") + K(keys::kLeft) + K(0x02) + T("X"), "one Xwo",
       6},
      {"Tab", T("ab") + K(keys::kTab) + T("c"), "ab      c", 10},
      {"Tab at a tab stop", T("12345678") + K(0x09) + T("c"), "12345678        c", 18},
      {"Tab in insert mode", T("ab") + K(keys::kHome) + K(keys::kIns) + K(keys::kTab), "        ab",
       9},
      {"Ctrl-J does nothing", T("ab") + K(0x0A) + T("c"), "abc", 4},
      {"control characters are placed", T("\x01\x04\x0f\x10\x11\x13\x16\x1a"),
       "\x01\x04\x0f\x10\x11\x13\x16\x1a", 9},
      {"FDh cannot be entered, 7Fh, 80h and FFh can", K(0xFD) + K(0x7F) + K(0x80) + K(0xFF),
       "\x7f\x80\xff", 4},
      {"function keys do nothing",
       T("a") + K(keys::kF1) + K(keys::kF10) + K(keys::kF11) + K(keys::kF12) + T("b"), "ab", 3},
      {"keys that beep",
       T("a") + K(keys::kUp) + K(keys::kDown) + K(keys::kPgUp) + K(keys::kPgDn) +
           K(keys::kCtrlHome) + K(keys::kCtrlPgDn) + K(keys::kCtrlPgUp) + K(keys::kShiftTab) +
           K(keys::kShiftF1) + K(keys::kAltA) + K(0x07) + K(0x0C) + K(0x1E) + K(0x1F) + T("b"),
       "ab", 3, 14},
      {"unnamed extended keys are ignored", T("a") + K(0x9900) + K(0x0100) + T("b"), "ab", 3},
      {"Alt with a key the table does not name is ignored",
       T("a") + K(0x3400) + K(0x3300) + K(0x3500) + K(0x0E00) + K(0xA500) + K(0x1C00) + K(0x1A00) +
           K(0x2700) + T("b"),
       "ab", 3},
  };
  for (const KeyCase& c : cases) {
    // A new rig for each case keeps cursor, beeps and screen contents from carrying over into the
    // next one.
    ConsoleRig rig({}, 80, 25, {2, 0});
    rig.keys().Press(c.keys);
    rig.keys().Press(keys::kEnter);
    LineEditor editor(rig.rt);
    editor.ReadLine();
    EXPECT_EQ(LineOf(editor), c.line) << c.name;
    EXPECT_EQ(rig.screen().RowText(2), c.line) << c.name;
    // ReadLine leaves the cursor on the row of the text; moving to a new line is left to the
    // caller.
    EXPECT_EQ(rig.rt.console.cursorRow, 3) << c.name;
    EXPECT_EQ(rig.rt.console.cursorColumn, c.cursorColumn) << c.name;
    EXPECT_EQ(Beeps(rig), c.beeps) << c.name;
    EXPECT_EQ(rig.screen().CursorShape(), machine::kCursorHidden) << c.name;
  }
}

TEST(LineEditorKeys, TheKeyTable) {
  struct Case {
    std::uint16_t key;
    EditorAction action;
    bool endsInsert;
  };
  using A = EditorAction;
  // A low byte of E0h marks an extended key only when the high byte is set: 53E0h is Del, while
  // 00E0h is an ordinary character. With other nonzero low bytes the high byte does not turn a
  // character into a special key, so 1E41h is the character 41h. Ins itself is listed as not
  // ending insert mode, since it has to switch the mode both ways.
  const Case cases[] = {
      {0x1E41, A::kCharacter, false},
      {0x0001, A::kCharacter, false},
      {keys::kEnter, A::kEnter, true},
      {keys::kBackspace, A::kBackspace, false},
      {keys::kDel, A::kDelete, false},
      {keys::kTab, A::kTab, false},
      {keys::kEsc, A::kEraseLine, true},
      {0x0015, A::kEraseLine, true},
      {keys::kCtrlEnd, A::kEraseToEnd, true},
      {keys::kHome, A::kHome, true},
      {keys::kEnd, A::kEnd, true},
      {keys::kRight, A::kRight, true},
      {keys::kLeft, A::kLeft, true},
      {keys::kCtrlRight, A::kWordRight, true},
      {keys::kCtrlLeft, A::kWordLeft, true},
      {keys::kIns, A::kInsert, false},
      {keys::kCtrlT, A::kKeyLine, false},
      {0x000A, A::kNothing, true},
      {keys::kCtrlC, A::kBreak, false},
      {keys::kBreak, A::kBreak, false},
      {keys::kF1, A::kFunctionKey, false},
      {keys::kF12, A::kFunctionKey, false},
      {0x7200, A::kBeep, false},
      {0x0300, A::kBeep, false},
      {0x7800, A::kBeep, false},
      {0x8300, A::kBeep, false},
      {0x8C00, A::kBeep, false},
      {0x5300 | 0xE0, A::kDelete, false},
      {0x00E0, A::kCharacter, false},
      {0x00FD, A::kIgnore, false},
  };
  for (const Case& c : cases) {
    // The classification depends on the key code alone, so no editor or rig is needed.
    const EditorKey key = ClassifyKey(c.key);
    EXPECT_EQ(key.action, c.action) << std::hex << c.key;
    EXPECT_EQ(EndsInsertMode(key.action), c.endsInsert) << std::hex << c.key;
  }
}

TEST(LineEditorEdges, TheEdgeStepShowsTheCursorAtColumnOneOfTheNextRow) {
  ConsoleRig rig({}, 10, 6, {0, 0});
  rig.keys().Type("0123456789", true);
  LineEditor editor(rig.rt);
  editor.ReadLine();
  EXPECT_EQ(rig.Row(1), "0123456789");
  EXPECT_EQ(rig.Row(2), "");
  // Filling the last column moves the editor's cursor on at once, whereas printing leaves it past
  // the edge until the next glyph.
  EXPECT_EQ(rig.rt.console.cursorRow, 2);
  EXPECT_EQ(rig.rt.console.cursorColumn, 1);
}

TEST(LineEditorEdges, MovingBackAcrossRows) {
  ConsoleRig rig({}, 10, 6, {0, 0});
  rig.keys().Type("0123456789ab");
  rig.keys().Press(keys::kHome);
  rig.keys().Type("X");
  rig.keys().Press(keys::kBackspace);  // at index 1: deletes the "X" that replaced "0"
  // The line is now 123456789ab, eleven characters, so only b is left on row 2. The three
  // Backspaces remove b, a and 9, and the deletion has to cross the row edge.
  rig.keys().Press(keys::kEnd);
  rig.keys().Press(keys::kBackspace);
  rig.keys().Press(keys::kBackspace);
  rig.keys().Press(keys::kBackspace);
  rig.keys().Press(keys::kEnter);
  LineEditor editor(rig.rt);
  editor.ReadLine();
  EXPECT_EQ(LineOf(editor), "12345678");
  EXPECT_EQ(rig.Row(1), "12345678");
  EXPECT_EQ(rig.Row(2), "");  // "ab" blanked
  EXPECT_EQ(rig.rt.console.cursorRow, 1);
  EXPECT_EQ(rig.rt.console.cursorColumn, 9);
}

TEST(LineEditorEdges, AHomeOnALineThatWrappedComesBackToItsStart) {
  ConsoleRig rig({}, 10, 6, {0, 0});
  rig.keys().Type("0123456789ab");
  rig.keys().Press(keys::kHome);
  rig.keys().Type("X", true);
  LineEditor editor(rig.rt);
  editor.ReadLine();
  EXPECT_EQ(rig.Row(1), "X123456789");
  EXPECT_EQ(rig.Row(2), "ab");
  // Enter does not move the cursor to the end of the line; it stays behind the X although the text
  // goes on to row 2.
  EXPECT_EQ(rig.rt.console.cursorRow, 1);
  EXPECT_EQ(rig.rt.console.cursorColumn, 2);
}

TEST(LineEditorEdges, AWrappedLineOnTheWindowBottomScrollsAndMovesBackUp) {
  ConsoleRig rig({}, 10, 4, {2, 0});  // window rows 1-3, start on row 3
  rig.keys().Type("0123456789abc");
  rig.keys().Press(keys::kHome);
  rig.keys().Type("X", true);
  LineEditor editor(rig.rt);
  editor.ReadLine();
  // Thirteen characters wrap once at width 10, and that wrap scrolls the window by one row. The
  // line's start moves from row 3 to row 2 with it, and Home has to follow, or X would overwrite
  // the a of abc.
  EXPECT_EQ(rig.Row(2), "X123456789");
  EXPECT_EQ(rig.Row(3), "abc");
  EXPECT_EQ(rig.Row(4), "");  // the KeyLine row
  EXPECT_EQ(rig.rt.console.cursorRow, 2);
  EXPECT_EQ(rig.rt.console.cursorColumn, 2);
}

TEST(LineEditorEdges, AnInputThatStartsPastTheEdgeStartsOnTheNextRow) {
  ConsoleRig rig({}, 10, 6, {0, 0});
  rig.keys().Type("5", true);
  const std::array<std::uint8_t, 4> list{0x02, 0x00, 0x00, 0x02};
  // The eight characters and the question mark with its blank fill all ten columns, so the answer
  // begins on row 2 and the line end leads to row 3.
  InputItems(rig.rt, "12345678", list);
  // RowCells is compared here because Row would not show the trailing blank.
  EXPECT_EQ(rig.screen().RowCells(0), "12345678? ");
  EXPECT_EQ(rig.Row(2), "5");
  EXPECT_EQ(rig.rt.console.cursorRow, 3);
}

// Every way of lengthening the line meets the same limit, and a key that would pass it changes
// nothing and beeps once.
TEST(LineEditorLimit, TheKeyboardLineHoldsAtMost255Characters) {
  const std::string full(255, 'a');
  const std::string oneShort(254, 'a');
  struct Case {
    const char* name;
    std::string typed;
    Script afterPause;
    std::string line;
    int beeps;
  };
  // In the Tab case five Backspaces leave 250 characters. The next tab stop is 256, so six blanks
  // would be needed, and none is placed although five would fit. Overtyping inside a full line is
  // accepted because the length stays at 255.
  const Case cases[] = {
      {"one more is refused", full, T("b"), full, 1},
      {"overtype inside still replaces", full, K(keys::kHome) + T("b"), "b" + full.substr(1), 0},
      {"insert inside is refused", full, K(keys::kHome) + K(keys::kIns) + T("b"), full, 1},
      {"a Tab whose blanks pass 255 is refused", full, K(keys::kBackspace, 5) + K(keys::kTab),
       full.substr(5), 1},
      {"insert inside takes the 255th", oneShort, K(keys::kHome) + K(keys::kIns) + T("b"),
       "b" + oneShort, 0},
      {"insert at the end takes the 255th", oneShort, K(keys::kIns) + T("b"), oneShort + "b", 0},
  };
  for (const Case& c : cases) {
    ConsoleRig rig({}, 80, 25, {0, 0});
    rig.keys().Type(c.typed);
    // The pause keeps the later keys out of the typed-ahead group. Without it, the 255 characters
    // would end in a group of 15 that a following b would fill to 16, and that whole group would
    // be refused instead of the b alone.
    rig.keys().Pause();
    rig.keys().Press(c.afterPause);
    rig.keys().Press(keys::kEnter);
    LineEditor editor(rig.rt);
    editor.ReadLine();
    EXPECT_EQ(LineOf(editor), c.line) << c.name;
    EXPECT_EQ(Beeps(rig), c.beeps) << c.name;
    // At 80 columns, 255 characters take three full rows and 15 cells of a fourth.
    EXPECT_EQ(rig.Row(1) + rig.Row(2) + rig.Row(3) + rig.Row(4), c.line) << c.name;
  }
}

TEST(LineEditorLimit, TypedAheadCharactersArePlacedInGroupsOf16RefusedWhole) {
  // From the keyboard without a pause and from a redirected standard input
  // alike: 240 characters are placed in 15 groups; the 16th group of 16
  // would pass 255 and is dropped whole, while a group of 15 fits.
  for (bool redirected : {false, true}) {
    for (int last : {15, 16}) {
      const std::string typed =
          std::string(240, 'a') + std::string(static_cast<std::size_t>(last), 'b');
      ConsoleRig rig({.output = redirected, .input = redirected, .inputBytes = typed + "\r"});
      // The redirected run takes the same characters from inputBytes, where the closing \r stands
      // for Enter.
      if (!redirected) rig.keys().Type(typed, true);
      LineEditor editor(rig.rt);
      editor.ReadLine();
      EXPECT_EQ(LineOf(editor), last == 15 ? typed : std::string(240, 'a'))
          << redirected << " " << last;
      // A refused group beeps once, not once for each of its 16 characters.
      EXPECT_EQ(Beeps(rig), last == 15 ? 0 : 1);
    }
  }
}

// The 00h is appended as a single char because a string built from a literal would end at it.
TEST(LineEditorLimit, ARedirectedInputPlacesItsPendingKeysAtTheFirstNonCharacter) {
  // The Backspace places "abc" first and then deletes; 00h is entered as FEh.
  ConsoleRig rig(
      {.output = true, .input = true, .inputBytes = std::string("abc\x08") + '\0' + "\x09x\n\r"});
  LineEditor editor(rig.rt);
  editor.ReadLine();
  // After ab and FEh the Tab starts at index 3 and adds five blanks to reach index 8. The line
  // feed before the carriage return adds nothing.
  EXPECT_EQ(LineOf(editor), "ab\xfe     x");
}

TEST(KeyLine, CtrlTSwitchesTheLastRowAndLeavesThePositionAlone) {
  ConsoleRig rig({}, 80, 25, {5, 0});
  // Filling the row with x in another attribute reveals any cell that the KeyLine fails to
  // overwrite.
  rig.screen().StoreCells({24, 0}, std::vector<std::uint8_t>(80, 'x'), 0x70);
  rig.keys().Type("ab");
  rig.keys().Press(keys::kCtrlT);
  rig.keys().Type("c", true);
  LineEditor editor(rig.rt);
  editor.ReadLine();
  // Ten labels padded to 8 cells each cover the 80 columns exactly; "10" gets six blanks where the
  // others get seven.
  std::string on;
  for (int key = 1; key <= 10; ++key) {
    std::string cell = std::to_string(key);
    cell.resize(8, ' ');
    on += cell;
  }
  EXPECT_EQ(rig.screen().RowCells(24), on);
  EXPECT_EQ(rig.Row(6), "abc");
  EXPECT_TRUE(rig.rt.console.keyLineOn);

  // Off again: 80 blanks of attribute 07h.
  rig.keys().Press(keys::kCtrlT);
  rig.keys().Press(keys::kEnter);
  // A second editor is used on the same rig: the on/off state lives in the console, so its Ctrl-T
  // switches off what the first one switched on.
  LineEditor again(rig.rt);
  again.ReadLine();
  EXPECT_EQ(rig.screen().RowCells(24), std::string(80, ' '));
  EXPECT_EQ(rig.screen().CellAt({24, 79}).attribute, 0x07);
  EXPECT_FALSE(rig.rt.console.keyLineOn);
}

TEST(KeyLine, TheClearScreenControlDrawsItAgainAndIsNotDrawnWhenBothAreRedirected) {
  ConsoleRig rig({}, 16, 4, {0, 0});
  // Setting the flag directly draws nothing, so the labels found later must come from the
  // clear-screen control.
  rig.rt.console.keyLineOn = true;
  rig.screen().Fill('x');
  ConsoleWriteChar(rig.rt, 0x0C);
  // Sixteen columns hold two labels of 8 cells, and the x filling is gone from all four rows.
  EXPECT_EQ(rig.screen().Screen(), (std::vector<std::string>{"", "", "", "1       2"}));
  EXPECT_EQ(rig.rt.console.cursorRow, 1);

  ConsoleRig redirected({.output = true, .input = true, .inputBytes = "\x14\r"}, 16, 4, {0, 0});
  LineEditor editor(redirected.rt);
  editor.ReadLine();
  // The flag still changes when both streams are redirected; only the drawing is left out.
  EXPECT_TRUE(redirected.rt.console.keyLineOn);
  EXPECT_EQ(redirected.Row(4), "");
}

TEST(AcceptLine, WithStandardOutputRedirectedTheLineIsWrittenToIt) {
  struct Case {
    Script keys;
    std::string bytes;
  };
  const Case cases[] = {
      {T("abc"), "abc"},
      // The cursor inside: the part after it first, then the whole line.
      {T("abc") + K(keys::kLeft, 2), "bcabc"},
      {T("abc") + K(keys::kHome), "abcabc"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    ConsoleRig rig({.output = true}, 80, 25, {3, 0});
    rig.keys().Press(c.keys);
    rig.keys().Press(keys::kEnter);
    LineEditor editor(rig.rt);
    editor.ReadLine();
    // ReadLine writes the text without a line end, which the input dialogue adds after it.
    EXPECT_EQ(rig.out(), c.bytes);
    // The echo stayed on the screen.
    EXPECT_EQ(rig.Row(4), c.keys.empty() ? "" : "abc");
  }
}

// Only a Ctrl-C from the console keyboard is the user's interrupt, which the
// machine is told of: the Ctrl-Break of a console that went away and a 03h
// byte of redirected input are breaks only.
TEST(BreakKey, EndsTheRunWithTheMessageAfterTheTypedText) {
  struct Case {
    const char* name;
    bool redirectedInput;
    Script keys;
    std::string input;
    bool interrupt;
  };
  // Ctrl-Break is pressed after Home, so the cursor has to be brought back to the end of 12 before
  // the message. The bytes after 03h would change the row if they were still taken as input. They
  // stand in a literal of their own because 99 would otherwise join the hex escape.
  const Case cases[] = {
      {"Ctrl-C", false, T("12") + K(keys::kCtrlC), "", true},
      {"Ctrl-Break", false, T("12") + K(keys::kHome) + K(keys::kBreak), "", false},
      {"03h from standard input",
       true,
       {},
       "12\x03"
       "99\r",
       false},
  };
  for (const Case& c : cases) {
    ConsoleRig rig({.input = c.redirectedInput, .inputBytes = c.input}, 80, 25, {0, 0});
    rig.keys().Press(c.keys);
    // The key for the prompt at the end, typed after both discards of the
    // type-ahead (the break's and the prompt's).
    rig.keys().Pause();
    rig.keys().Pause();
    rig.keys().Press('k');
    // No exit leaves -1 here, which differs from the expected 255.
    int exitCode = -1;
    // The end of the run arrives as an exception, so the console state can still be examined
    // afterwards.
    try {
      LineEditor editor(rig.rt);
      editor.ReadLine();
    } catch (const ProcessExit& exit) {
      exitCode = exit.code;
    }
    EXPECT_EQ(exitCode, 255) << c.name;
    EXPECT_EQ(rig.machine.ConsoleBreakNoted(), c.interrupt) << c.name;
    // Only the beginning is compared, because the prompt for a key may follow the message.
    EXPECT_EQ(rig.Direct().substr(0, 7), "*Break*") << c.name;
    // The type-ahead is flushed with AL = 0 first (termination may ask for
    // a key afterwards).
    ASSERT_FALSE(rig.Flushes().empty()) << c.name;
    EXPECT_EQ(rig.Flushes().front(), 0x00) << c.name;
    EXPECT_EQ(rig.rt.errors.currentErrorCode, 0x800D) << c.name;
    EXPECT_FALSE(rig.rt.console.inputMode) << c.name;
    EXPECT_FALSE(rig.rt.console.editEcho) << c.name;
    // The cursor went to the end of the typed text, where the message goes.
    EXPECT_EQ(rig.rt.console.cursorColumn, 3) << c.name;
    // This position counts from 0, so {0, 2} is the same place as row 1, column 3. Checking both
    // shows that the screen's own cursor was moved along with the stored one.
    EXPECT_EQ(rig.screen().BiosCursor(), (machine::ScreenPosition{0, 2})) << c.name;
    EXPECT_EQ(rig.Row(1), "12") << c.name;
  }
}

}  // namespace
}  // namespace morvalen
