// The BIOS lines of the trace: the program's screen and keyboard calls show
// next to its DOS calls, polling shows only when its answer changes, and
// DOS's own use of the screen and keyboard stays inside its own line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;
using testing::ScriptedMachineOptions;
using Lines = std::vector<std::string>;

// Rows and columns count from 0, and the screen starts as 80 columns of x in each row. The
// expected trace shows that kCursorHidden is the word 2707h.
TEST(BiosTrace, VideoServicesAreTracedAndReachTheScreen) {
  ScriptedMachine machine({.start = {0, 0}});
  machine.screen().Fill('x');
  Video& video = machine.video();
  video.SetCursorShape(kCursorHidden);
  video.SetCursorPosition({24, 3});
  // The write starts at the cursor, so five blanks cover columns 3 to 7 of row 24.
  video.WriteRepeated(0x20, 0x70, 5);
  // Row 24 lies outside the range 0 to 23, so the blanks just written stay where they are for the
  // check below.
  video.ScrollUp(0, 23, 1, 0x07);
  video.Teletype(0x0D);
  EXPECT_EQ(machine.Trace(),
            (Lines{
                "int 10h 01h cursor shape 2707h -> ok",
                "int 10h 02h cursor position row=24 column=3 -> ok",
                "int 10h 09h write 20h attribute=70h count=5 at row=24 column=3 -> ok",
                "int 10h 06h scroll up rows=0..23 lines=1 attribute=07h -> ok",
                "int 10h 0Eh teletype 0Dh -> ok",
            }));
  // Each call still did its work beneath the trace.
  EXPECT_EQ(machine.screen().CursorShape(), kCursorHidden);
  // 3 x's, 5 blanks and 72 x's make up the 80 columns.
  EXPECT_EQ(machine.screen().RowText(24), "xxx     " + std::string(72, 'x'));
  // Row text leaves out trailing blanks, so a row that is blank throughout reads as an empty
  // string.
  EXPECT_EQ(machine.screen().RowText(23), "");  // scrolled in blank
  EXPECT_EQ(machine.screen().scrolls(), 1);
  // The carriage return took the cursor from column 3 back to column 0 and did not change the row.
  EXPECT_EQ(machine.screen().BiosCursor(), (ScreenPosition{24, 0}));
}

TEST(BiosTrace, StoresIntoMemoryAndReadsAreNoServiceCalls) {
  ScriptedMachine machine;
  Video& video = machine.video();
  const std::array<std::uint8_t, 3> glyphs{'a', 'b', 'c'};
  // The glyphs land in columns 4, 5 and 6 of row 2, and the cursor is then put just behind them in
  // column 7.
  video.StoreCells({2, 4}, glyphs, 0x1F);
  video.SetBiosCursor({2, 7});
  // The reads are made for their effect on the trace alone. The casts discard results that the
  // test has no use for.
  static_cast<void>(video.CellAt({2, 4}));
  static_cast<void>(video.BiosCursor());
  static_cast<void>(video.Columns());
  video.Flush();
  EXPECT_TRUE(machine.Trace().empty());
  EXPECT_EQ(machine.screen().RowText(2), "    abc");
  EXPECT_EQ(machine.screen().CellAt({2, 5}), (Cell{'b', 0x1F}));
  EXPECT_EQ(machine.screen().BiosCursor(), (ScreenPosition{2, 7}));
  EXPECT_EQ(machine.screen().flushes(), 1);
}

TEST(BiosTrace, APollIsTracedOnlyWhenItsAnswerChanges) {
  ScriptedMachine machine;
  // The pause comes before the first key, so Peek finds nothing until a Take has gone past it.
  machine.keys().Pause();
  machine.keys().Type("a");
  machine.keys().Type("a");
  Keyboard& keyboard = machine.keyboard();
  // The thousand polls give the same answer, so they leave a single line in the trace.
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(keyboard.Peek());
  EXPECT_EQ(keyboard.Take(), 0x0061);
  // The same key word again after a take is a new key: its poll shows.
  EXPECT_EQ(keyboard.Peek(), 0x0061);
  // Nothing was taken since the poll before it, so this one adds no line. The 1004 calls of this
  // test leave four lines.
  EXPECT_EQ(keyboard.Peek(), 0x0061);
  EXPECT_EQ(keyboard.Take(), 0x0061);
  EXPECT_EQ(machine.Trace(), (Lines{
                                 "int 16h 11h peek -> none",
                                 "int 16h 10h take -> key 0061h",
                                 "int 16h 11h peek -> key 0061h",
                                 "int 16h 10h take -> key 0061h",
                             }));
}

TEST(BiosTrace, APollAfterTheTypeAheadIsDiscardedIsTracedAgain) {
  ScriptedMachine machine;
  machine.keys().Type("a");
  machine.keys().Pause();
  machine.keys().Type("a");
  Keyboard& keyboard = machine.keyboard();
  EXPECT_EQ(keyboard.Peek(), 0x0061);
  // The discard drops the first key and leaves no line of its own. The next poll gets the same key
  // word 0061h, yet it is a different key, so the trace must forget the last answer here just as
  // it does after a take.
  keyboard.DiscardTypeAhead();
  EXPECT_EQ(keyboard.Peek(), 0x0061);
  EXPECT_EQ(machine.Trace(),
            (Lines{"int 16h 11h peek -> key 0061h", "int 16h 11h peek -> key 0061h"}));
  EXPECT_EQ(machine.keys().discards(), 1);
}

// The function numbers follow the keyboard the BIOS data report; the
// keyboard flags count only for some machine models.
TEST(BiosTrace, KeyboardFunctionsFollowTheBiosData) {
  struct Case {
    std::uint8_t model;
    std::uint8_t flags;
    const char* take;
    const char* peek;
  };
  // Model FCh appears with and without flag 10h, which shows that the flag decides there. FDh and
  // FFh keep functions 00h and 01h although the flag is set.
  const Case cases[] = {
      {0xFC, 0x10, "int 16h 10h take -> key 1C0Dh", "int 16h 11h peek -> none"},
      {0xFC, 0x00, "int 16h 00h take -> key 1C0Dh", "int 16h 01h peek -> none"},
      {0xF8, 0x10, "int 16h 10h take -> key 1C0Dh", "int 16h 11h peek -> none"},
      {0xFE, 0x10, "int 16h 10h take -> key 1C0Dh", "int 16h 11h peek -> none"},
      {0xFD, 0x10, "int 16h 00h take -> key 1C0Dh", "int 16h 01h peek -> none"},
      {0xFF, 0x10, "int 16h 00h take -> key 1C0Dh", "int 16h 01h peek -> none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "model " << std::hex << int{c.model} << " flags " << int{c.flags});
    // A new machine for each case starts with an empty trace, and its BIOS data are set before the
    // first keyboard call.
    ScriptedMachine machine;
    machine.bios().modelByte = c.model;
    machine.bios().keyboardFlags = c.flags;
    machine.keys().Press(keys::kEnter);
    EXPECT_EQ(machine.keyboard().Take(), keys::kEnter);
    // Take has used up the only key, so the poll must answer none for each model.
    EXPECT_FALSE(machine.keyboard().Peek());
    EXPECT_EQ(machine.Trace(), (Lines{c.take, c.peek}));
  }
}

TEST(BiosTrace, DosConsoleServicesKeepTheirBiosUseInTheirOwnLine) {
  ScriptedMachine machine({.outputToConsole = true, .start = {0, 0}});
  machine.keys().Type("x");  // typed ahead: 0Ch discards it
  // The pause keeps k out of the type-ahead: the discard removes x alone, and the input call then
  // gets k.
  machine.keys().Pause();
  machine.keys().Type("k");
  Dos& dos = machine.dos();
  dos.DirectOutput('A');
  EXPECT_EQ(dos.FlushAndInput(0x01), 'k');
  // Function 01h echoes what it reads, so k follows the A that was put out directly. Both reach
  // the screen without an int 10h line in the trace.
  EXPECT_EQ(machine.screen().RowText(0), "Ak");
  EXPECT_EQ(machine.Trace(),
            (Lines{"06h output 41h -> ok", "0Ch flush type-ahead, then 01h -> 6Bh"}));
}

}  // namespace
}  // namespace morvalen::machine
