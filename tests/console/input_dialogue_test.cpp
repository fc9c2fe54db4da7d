// The count dialogue as the program runs it: prompt, typed line, "Redo from
// start", conversion messages; on the console and redirected.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/console_state.h"
#include "console/input_items.h"
#include "console/print.h"
#include "console_fixture.h"
#include "core/raise_error.h"
#include "core/text_space.h"

namespace morvalen {
namespace {

using testing::ConsoleRig;

// Plays whole input dialogues against a simulated console and compares the screen rows or output
// bytes they leave behind. A test queues its keys or input bytes first, because InputItems prompts
// and reads as soon as it is called. TakeInputInteger then fetches the values in item order, and
// EndInput closes the dialogue. Several tests give the same three answers, abc, 70000 and 2.5,
// under different redirections, which shows how the routing decides where prompt, echo and
// messages go.
constexpr std::array<std::uint8_t, 4> kCountList{0x02, 0x00, 0x00, 0x02};

// When the read raises an error, EndInput is not reached, so the flags checked after an end of
// input must have been reset by the raise itself.
std::int16_t ReadCount(ConsoleRig& rig) {
  // No test types this value, so a count that was never stored shows up in the comparison.
  std::int16_t count = -999;
  InputItems(rig.rt, "", kCountList);
  TakeInputInteger(rig.rt, count);
  EndInput(rig.rt);
  return count;
}

// The third answer, 2.5, has to arrive as 2; 70000 is turned down because it does not fit 16 bits.
void RunDialogue(ConsoleRig& rig) {
  const std::int16_t count = ReadCount(rig);
  EXPECT_EQ(count, 2);
  for (std::int16_t i = 1; i <= count; ++i) {
    PrintIntegerAdjacent(rig.rt, 36);
    PrintIntegerEndOfLine(rig.rt, i);
  }
}

// A rejected line is followed by two line ends and an accepted one by a single line end, which
// gives the empty row before each message.
const std::string kDialogueBytes =
    "? abc\r\n\r\nRedo from start\r\n"
    "? 70000\r\n\r\nOverflow\r\nRedo from start\r\n"
    "? 2.5\r\n 36  1 \r\n 36  2 \r\n";

TEST(InputDialogue, OnTheConsoleRowByRow) {
  ConsoleRig rig({}, 80, 25, {4, 0});
  rig.keys().Type("abc", true);
  rig.keys().Type("70000", true);
  rig.keys().Type("2.5", true);
  RunDialogue(rig);
  // Start positions count from 0 and Row counts from 1, so {4, 0} is row 5.
  const int r = 5;
  const std::array<std::string, 10> rows{"? abc",  "",         "Redo from start", "? 70000",
                                         "",       "Overflow", "Redo from start", "? 2.5",
                                         " 36  1", " 36  2"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rig.Row(r + i), rows[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(rig.Row(r - 1), "");
  EXPECT_EQ(rig.Row(r + 10), "");
  EXPECT_EQ(rig.out(), "");  // nothing reached standard output
  EXPECT_FALSE(rig.rt.console.inputMode);
  EXPECT_FALSE(rig.rt.console.editEcho);
}

TEST(InputDialogue, TheWindowScrollsWhenTheDialogueStartsOnItsLastRow) {
  ConsoleRig rig({}, 80, 25, {23, 0});
  rig.keys().Type("abc", true);
  rig.keys().Type("70000", true);
  rig.keys().Type("2.5", true);
  RunDialogue(rig);
  // Ten lines starting on row 24 scroll the window ten times, which lifts the first to 24 - 10 =
  // 14 and leaves row 24 empty for the cursor.
  EXPECT_EQ(rig.Row(14), "? abc");
  EXPECT_EQ(rig.Row(21), "? 2.5");
  EXPECT_EQ(rig.Row(23), " 36  2");
  EXPECT_EQ(rig.Row(24), "");
  EXPECT_EQ(rig.Row(25), "");
}

TEST(InputDialogue, WithStandardOutputRedirected) {
  ConsoleRig rig({.output = true}, 80, 25, {2, 0});
  rig.keys().Type("abc", true);
  rig.keys().Type("70000", true);
  rig.keys().Type("2.5", true);
  RunDialogue(rig);
  EXPECT_EQ(rig.out(), kDialogueBytes);
  EXPECT_EQ(rig.Writes().largest, 1u);
  // The screen shows the echo only, each line followed by a move to a new row.
  EXPECT_EQ(rig.Row(3), "abc");
  EXPECT_EQ(rig.Row(4), "70000");
  EXPECT_EQ(rig.Row(5), "2.5");
  EXPECT_EQ(rig.Row(6), "");
  // Three echoed lines from row 3 end on row 6, because prompts and messages take no screen rows
  // here.
  EXPECT_EQ(rig.rt.console.cursorRow, 6);
}

TEST(InputDialogue, WithBothRedirected) {
  const std::string input = "abc\r70000\r2.5\r";
  ConsoleRig rig({.output = true, .input = true, .inputBytes = input}, 80, 25, {2, 0});
  RunDialogue(rig);
  EXPECT_EQ(rig.out(), kDialogueBytes);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.Row(row), "") << row;
  // One byte per read, never more, and nothing read past the accepted line.
  EXPECT_EQ(rig.Reads().largest, 1u);
  EXPECT_EQ(rig.Reads().moved, input.size());
}

TEST(InputDialogue, WithOnlyStandardInputRedirectedTheEchoIsOnTheScreen) {
  // The literal is split because a 7 directly after \x08 would be read as part of the hex escape.
  ConsoleRig rig({.input = true,
                  .inputBytes = "1\x08"
                                "7\r"},
                 80, 25, {0, 0});
  EXPECT_EQ(ReadCount(rig), 7);
  EXPECT_EQ(rig.Row(1), "? 7");
  EXPECT_EQ(rig.out(), "");
}

TEST(InputDialogue, TheLineEndAfterTheCarriageReturnStaysUnread) {
  ConsoleRig rig({.output = true, .input = true, .inputBytes = "12\r\n"});
  EXPECT_EQ(ReadCount(rig), 12);
  EXPECT_EQ(rig.Reads().moved, 3u);
}

TEST(InputDialogue, TheEndOfARedirectedInputRaisesError62) {
  // A line feed does not finish a line, so all three inputs run out before a line is accepted.
  for (const char* input : {"12\n", "12", ""}) {
    ConsoleRig rig({.output = true, .input = true, .inputBytes = input});
    ErrorCode code = 0;
    bool trapped = true;
    try {
      ReadCount(rig);
    } catch (const RaisedError& error) {
      code = error.code();
      trapped = error.trapped();
    }
    EXPECT_EQ(code, 62) << input;
    EXPECT_FALSE(trapped);
    EXPECT_EQ(rig.rt.errors.currentErrorCode, 62);
    EXPECT_FALSE(rig.rt.console.inputMode);
    EXPECT_FALSE(rig.rt.console.editEcho);
    EXPECT_FALSE(rig.rt.errors.inputErrorTrap);
    // Redirected output receives a line only once it is accepted, so the unfinished 12 is absent.
    EXPECT_EQ(rig.out(), "? ");
  }
}

TEST(InputDialogue, APromptIsWrittenBeforeTheQuestionMarkAndReleasedAtTheEnd) {
  ConsoleRig rig({.output = true, .input = true, .inputBytes = "x\r5\r"});
  std::int16_t value = 0;
  // The prompt is a temporary text that must outlive the rejected line, since it is written again
  // before the second answer.
  InputItems(rig.rt, NewText(rig.rt, "Count"), kCountList);
  TakeInputInteger(rig.rt, value);
  EndInput(rig.rt);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(rig.out(), "Count? x\r\n\r\nRedo from start\r\nCount? 5\r\n");
  EXPECT_EQ(rig.rt.nearData.used(), 0u);
}

TEST(InputDialogue, TheInputFlagsDropTheQuestionMarkAndTheLineEnd) {
  ConsoleRig rig({.output = true, .input = true, .inputBytes = "5\r"});
  const std::array<std::uint8_t, 4> list{0x02, 0x00, 0x03, 0x02};
  InputItems(rig.rt, "N", list);
  EXPECT_EQ(rig.out(), "N5");
}

TEST(InputDialogue, SeveralItemsAreSeparatedByCommas) {
  // Two values for three items reject the whole first line; blanks around the numbers of the
  // second do no harm.
  ConsoleRig rig({.output = true, .input = true, .inputBytes = "1,2\r1 , 2 ,3\r"});
  const std::array<std::uint8_t, 6> list{0x04, 0x00, 0x00, 0x02, 0x02, 0x02};
  InputItems(rig.rt, "", list);
  std::int16_t a = 0, b = 0, c = 0;
  TakeInputInteger(rig.rt, a);
  TakeInputInteger(rig.rt, b);
  TakeInputInteger(rig.rt, c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(rig.out(), "? 1,2\r\n\r\nRedo from start\r\n? 1 , 2 ,3\r\n");
}

}  // namespace
}  // namespace morvalen
