// The scripted machine runs a program's DOS calls against a real temporary
// disk: what it writes lands in host files, standard input and output are
// bytes, and the end of a run is seen as ProcessExit.
#include "support/scripted_machine.h"
#include "support/byte_span.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

namespace morvalen::machine {
namespace {

using testing::Bytes;
using testing::ProcessExit;
using testing::ScriptedMachine;
using testing::ScriptedMachineOptions;

// The inner block ends the machine's life before the last check, so its destructor has run by the
// time the path is looked up.
TEST(ScriptedMachine, FilesLandOnTheTemporaryDiskAndVanishWithIt) {
  // Declared outside the block because the path is still needed once the machine that reported it
  // is gone.
  std::filesystem::path disk;
  {
    ScriptedMachine machine({.environment = {"TEMP=C:\\TMP"}});
    disk = machine.disk();
    machine.MakeDirectory("TMP");
    Dos& dos = machine.dos();
    const auto created = dos.Create("C:\\TMP\\_T001.TMP", 0);
    ASSERT_TRUE(created);
    ASSERT_TRUE(dos.Write(created.value, Bytes("record")));
    ASSERT_TRUE(dos.Close(created.value));
    // Read back only after Close, by the host-style relative path: C:\TMP\_T001.TMP on the DOS
    // side is TMP/_T001.TMP under the temporary disk.
    EXPECT_EQ(machine.ReadFile("TMP/_T001.TMP"), "record");
    ASSERT_EQ(dos.Environment().size(), 1u);
    EXPECT_EQ(dos.Environment()[0], "TEMP=C:\\TMP");
  }
  EXPECT_FALSE(std::filesystem::exists(disk));
}

TEST(ScriptedMachine, StandardInputAndOutputAreBytes) {
  ScriptedMachine machine({.input = std::string("12\r\n")});
  Dos& dos = machine.dos();
  std::array<std::uint8_t, 16> buffer{};
  const auto read = dos.Read(0, buffer);
  ASSERT_TRUE(read);
  // read.value is the byte count, 4 here, so the 12 unused bytes of the buffer stay out of the
  // comparison. CR and LF must both come through untranslated.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + read.value), "12\r\n");
  dos.Write(1, Bytes("? "));
  dos.DirectOutput('x');
  EXPECT_EQ(machine.Output(), "? x");
  // With scripted input and captured output, handles 0 and 1 report as files, not as character
  // devices.
  EXPECT_EQ(dos.GetDeviceInfo(0).value & kDeviceIsChar, 0);
  EXPECT_EQ(dos.GetDeviceInfo(1).value & kDeviceIsChar, 0);
}

// With outputToConsole set, both output calls draw from the start cell {0, 0} and the captured
// output stays empty.
TEST(ScriptedMachine, ConsoleOutputGoesToTheScreenAndKeysComeFromTheScript) {
  ScriptedMachine machine({.outputToConsole = true, .start = {0, 0}});
  machine.keys().Type("x");  // typed ahead: 0Ch discards it
  // The pause separates keys already waiting from those still to come: the flush takes the 'x'
  // before it, and the 'k' after it survives to be returned.
  machine.keys().Pause();
  machine.keys().Type("k");
  Dos& dos = machine.dos();
  dos.Write(1, Bytes("AB"));
  dos.DirectOutput('C');
  EXPECT_EQ(machine.screen().RowText(0), "ABC");
  EXPECT_EQ(machine.Output(), "");
  // Bit 7 of the low byte D3h is set, the mark of a character device, which is the opposite of the
  // redirected handles in the test above.
  EXPECT_EQ(dos.GetDeviceInfo(1).value, 0x80D3);
  EXPECT_EQ(dos.GetDeviceInfo(0).value, 0x80D3);
  EXPECT_EQ(dos.FlushAndInput(0x07), 'k');
}

TEST(ScriptedMachine, ExitEndsTheRunWithItsCodeAfterPuttingTheScreenBack) {
  ScriptedMachine machine;
  machine.dos().DirectOutput('z');
  try {
    machine.dos().Exit(7);
    // Exit must leave by throwing. If it returned, no handler would run and the exit code would go
    // unchecked, so this line fails the test.
    FAIL() << "Exit came back";
  } catch (const ProcessExit& end) {
    EXPECT_EQ(end.code, 7);
  }
  EXPECT_EQ(machine.Output(), "z");
  EXPECT_EQ(machine.screen().restores(), 1);
}

TEST(ScriptedMachine, InjectedFaultsShowInTheTraceNextToRealCalls) {
  ScriptedMachine machine;
  // Only the first open is made to fail. The second reaches the temporary disk, where X.TMP was
  // never created, and gets the genuine error 2. The trace marks just the first as injected.
  machine.faults().FailNth(DosFunction::kOpen, 1, DosError::kTooManyOpenFiles);
  Dos& dos = machine.dos();
  EXPECT_EQ(dos.Open("C:\\X.TMP", 0x02).error, DosError::kTooManyOpenFiles);
  EXPECT_EQ(dos.Open("C:\\X.TMP", 0x02).error, DosError::kFileNotFound);
  EXPECT_EQ(machine.Trace(), (std::vector<std::string>{
                                 "3Dh open \"C:\\X.TMP\" mode=02h -> CF error 4 (injected)",
                                 "3Dh open \"C:\\X.TMP\" mode=02h -> CF error 2",
                             }));
}

}  // namespace
}  // namespace morvalen::machine
