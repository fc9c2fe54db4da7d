// The process services: version, memory block, vectors, break flag, device
// information, standard output, the divide trap.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <string>

#include "machine/disk/host_dos_config.h"
#include "machine/process/host_process.h"
#include "machine/trace/tracing_dos.h"
#include "support/byte_span.h"
#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::Bytes;
using testing::ScriptedMachine;

TEST(Version, IsFiveUnlessOverridden) {
  ScriptedMachine machine;
  EXPECT_EQ(machine.dos().Version().major, 5);
  EXPECT_EQ(machine.dos().Version().minor, 0);
  ScriptedMachine old({.version = {2, 0}});
  EXPECT_EQ(old.dos().Version().major, 2);
  const struct {
    const char* text;
    bool valid;
    std::uint8_t major;
    std::uint8_t minor;
  } cases[] = {
      {"5.0", true, 5, 0},    {"2.1", true, 2, 10},  {"2.10", true, 2, 10}, {"3.30", true, 3, 30},
      {"2.01", true, 2, 1},   {"1.25", true, 1, 25}, {"5", false, 0, 0},    {"x.1", false, 0, 0},
      {"2.100", false, 0, 0}, {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto version = ParseDosVersion(c.text);
    ASSERT_EQ(version.has_value(), c.valid) << c.text;
    if (version) {
      EXPECT_EQ(version->major, c.major) << c.text;
      EXPECT_EQ(version->minor, c.minor) << c.text;
    }
  }
}

TEST(MemoryBlock, OneBlockInsideConventionalMemory) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  const std::uint16_t largest =
      static_cast<std::uint16_t>(0xA000 - machine.host().memory().blockSegment());
  const auto probe = dos.ResizeBlock(0xFFFF);
  EXPECT_EQ(probe.error, DosError::kNotEnoughMemory);
  EXPECT_EQ(probe.value.largest, largest);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kNotEnoughMemory);
  EXPECT_TRUE(dos.ResizeBlock(0x1410));
  EXPECT_EQ(machine.host().memory().size(), 0x1410);
  EXPECT_TRUE(dos.ResizeBlock(largest));
  EXPECT_EQ(dos.ResizeBlock(static_cast<std::uint16_t>(largest + 1)).value.largest, largest);
  EXPECT_EQ(machine.host().memory().size(), largest);
}

TEST(Vectors, ReadBackWhatWasSetAndKeepTheRest) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  std::array<InterruptVector, 256> found;
  for (int n = 0; n < 256; ++n)
    found[static_cast<std::size_t>(n)] = dos.GetVector(static_cast<std::uint8_t>(n));
  int entered = 0;
  dos.SetVector(0x24, InterruptVector{0x1000, 0x0042, [&](const CriticalError&) {
                                        ++entered;
                                        return CriticalAction::kFail;
                                      }});
  const InterruptVector now = dos.GetVector(0x24);
  EXPECT_EQ(now.segment, 0x1000);
  EXPECT_EQ(now.offset, 0x0042);
  ASSERT_TRUE(now.handler);
  now.handler(CriticalError{});
  EXPECT_EQ(entered, 1);
  dos.SetVector(0x24, found[0x24]);
  for (int n = 0; n < 256; ++n) {
    EXPECT_TRUE(
        dos.GetVector(static_cast<std::uint8_t>(n)).SameAddress(found[static_cast<std::size_t>(n)]))
        << n;
  }
  EXPECT_FALSE(found[0x00].SameAddress(found[0x04]));
}

TEST(Vectors, TheHostsDivideSignalEntersVectorZero) {
  // The children end without their destructors: their machines' directories
  // go under one the test removes.
  const testing::TemporaryDirectory scratch;
  const auto inScratch = [&scratch] { ::setenv("TMPDIR", scratch.path().c_str(), 1); };
  // Like an interrupt, the signal is taken at the machine's next service,
  // whichever it is: the common roads of 40h and 42h as well.
  const struct {
    const char* service;
    void (*call)(Dos& dos, Handle file);
  } services[] = {
      {"06h", [](Dos& dos, Handle) { dos.DirectOutput('x'); }},
      {"40h of a byte to handle 1", [](Dos& dos, Handle) { dos.Write(1, Bytes("x")); }},
      {"40h of a record", [](Dos& dos, Handle file) { dos.Write(file, Bytes("record")); }},
      {"42h from the start",
       [](Dos& dos, Handle file) { dos.Seek(file, SeekMethod::kFromStart, 36); }},
  };
  for (const auto& s : services) {
    const int status = RunInChild([&] {
      inScratch();
      ScriptedMachine machine({.routeDivideSignal = true});
      machine.dos().SetVector(
          0x00, InterruptVector{0x2000, 0,
                                [](const CriticalError&) -> CriticalAction { std::_Exit(42); }});
      const auto file = machine.dos().Create("C:\\R.TMP", 0);
      if (!file) return 2;
      std::raise(SIGFPE);
      s.call(machine.dos(), file.value);
      return 1;
    });
    EXPECT_EQ(status, 42) << s.service;
  }
  // Without a handler the signal ends the process as usual.
  const int plain = RunInChild([&] {
    inScratch();
    ScriptedMachine machine({.routeDivideSignal = true});
    std::raise(SIGFPE);
    machine.dos().DirectOutput('x');
    return 1;
  });
  EXPECT_EQ(plain, 256 + SIGFPE);
}

TEST(BreakFlag, IsKeptByTheMachine) {
  ScriptedMachine machine;
  EXPECT_FALSE(machine.dos().GetBreakFlag());
  machine.dos().SetBreakFlag(true);
  EXPECT_TRUE(machine.dos().GetBreakFlag());
}

TEST(DeviceInfo, TellsConsoleDevicesAndDiskFilesApart) {
  ScriptedMachine console({.outputToConsole = true});
  EXPECT_EQ(console.dos().GetDeviceInfo(0).value, 0x80D3);
  EXPECT_EQ(console.dos().GetDeviceInfo(1).value, 0x80D3);
  EXPECT_TRUE(console.dos().SetDeviceInfo(1, 0x00F3));
  EXPECT_EQ(console.dos().GetDeviceInfo(1).value, 0x80F3);  // raw mode recorded
  EXPECT_EQ(console.dos().GetDeviceInfo(0).value, 0x80F3);

  ScriptedMachine redirected({.input = std::string("x")});
  EXPECT_EQ(redirected.dos().GetDeviceInfo(0).value & 0x80, 0);  // a disk file
  EXPECT_EQ(redirected.dos().GetDeviceInfo(1).value & 0x80, 0);
  EXPECT_EQ(redirected.dos().GetDeviceInfo(1).value & 0x3F, 2);  // on drive C:
  EXPECT_EQ(redirected.dos().GetDeviceInfo(99).error, DosError::kInvalidHandle);
  const auto file = redirected.dos().Create("C:\\F.TMP", 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(redirected.dos().GetDeviceInfo(file.value).value, 0x0042);  // C:, not written
  redirected.dos().Write(file.value, Bytes("x"));
  EXPECT_EQ(redirected.dos().GetDeviceInfo(file.value).value, 0x0002);
  EXPECT_EQ(redirected.dos().SetDeviceInfo(file.value, 0x20).error, DosError::kInvalidFunction);

  // /dev/null reached through a drive: a character device, not the console.
  ScriptedMachine devices({.hostDrives = {{'D', "/dev"}}});
  const auto null = devices.dos().Open("D:\\NULL", 0x02);
  ASSERT_TRUE(null);
  const std::uint16_t info = devices.dos().GetDeviceInfo(null.value).value;
  EXPECT_EQ(info & 0x80, 0x80);
  EXPECT_EQ(info & 0x03, 0);
}

TEST(StandardOutput, BytesKeepTheirOrderAndAFailureIsRemembered) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  dos.Write(1, Bytes("ab"));
  dos.DirectOutput('c');
  dos.Write(1, Bytes("de"));
  EXPECT_FALSE(dos.StdoutFailed());
  EXPECT_EQ(machine.Output(), "abcde");

  // A reader that went away: the write fails without a signal, the run
  // goes on and the failure is remembered.
  HostPipe pipe = HostPipe::Make();
  HostDosConfig config;
  config.drives[2] = machine.disk().string();
  config.output = StandardHandle{pipe.writing.fd(), false};
  HostDos host(config);
  pipe.reading = HostFile();
  EXPECT_TRUE(host.Write(1, Bytes("lost")));
  EXPECT_TRUE(host.StdoutFailed());
}

// Bytes one at a time reach the host a full batch at a time, in order with
// longer writes; once handle 1 is closed, a write to it is refused.
TEST(StandardOutput, GoesOutInBatchesUntilHandleOneIsClosed) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  std::string expected;
  for (int i = 0; i < 4095; ++i) {
    expected += static_cast<char>('a' + i % 26);
    ASSERT_EQ(dos.Write(1, Bytes(expected.substr(expected.size() - 1))).value, 1);
  }
  EXPECT_EQ(machine.OutputOnDisk(), "");  // held back
  expected += '!';
  dos.Write(1, Bytes("!"));
  EXPECT_EQ(machine.OutputOnDisk(), expected);  // the batch was full
  dos.Write(1, Bytes("x"));
  dos.Write(1, Bytes("yz"));
  EXPECT_EQ(machine.OutputOnDisk(), expected);
  expected += "xyz";
  EXPECT_EQ(machine.Output(), expected);

  EXPECT_TRUE(dos.Close(1));
  EXPECT_EQ(dos.Write(1, Bytes("w")).error, DosError::kInvalidHandle);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kInvalidHandle);
  EXPECT_EQ(machine.Output(), expected);

  // A machine started without standard output: handle 1 was never open.
  HostDosConfig none;
  none.drives[2] = machine.disk().string();
  none.output = StandardHandle{-1, false};
  HostDos without(none);
  EXPECT_EQ(without.Write(1, Bytes("w")).error, DosError::kInvalidHandle);

  // Standard output the console: every byte goes to the screen.
  ScriptedMachine console({.outputToConsole = true});
  console.dos().Write(1, Bytes("a"));
  console.dos().Write(1, Bytes("bc"));
  console.dos().Write(1, Bytes("d"));
  EXPECT_EQ(console.ConsoleOutput(), "abcd");
  EXPECT_EQ(console.Output(), "");
}

// A stop signal writes out what is held; after the process is continued,
// the next flush writes only what came since, so no byte goes out twice.
TEST(StandardOutput, WrittenOutBeforeAStopGoesOutOnce) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  dos.Write(1, Bytes("a"));
  dos.Write(1, Bytes("bc"));
  machine.host().standardOutput().WriteOutNow();  // as the stop handler does
  EXPECT_EQ(machine.OutputOnDisk(), "abc");
  machine.host().standardOutput().WriteOutNow();  // stopped again, nothing new
  EXPECT_EQ(machine.OutputOnDisk(), "abc");
  dos.Write(1, Bytes("d"));
  dos.Write(1, Bytes("ef"));
  EXPECT_EQ(machine.Output(), "abcdef");
  dos.Write(1, Bytes("g"));
  machine.host().standardOutput().WriteOutNow();
  EXPECT_EQ(machine.Output(), "abcdefg");
}

TEST(Files, WriteSeekAndCutAtThePointer) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  const auto file = dos.Create("C:\\REC.TMP", 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(dos.Write(file.value, Bytes("0123456789")).value, 10);
  EXPECT_EQ(dos.Seek(file.value, SeekMethod::kFromStart, 4).value, 4u);
  EXPECT_EQ(dos.Seek(file.value, SeekMethod::kFromCurrent, 2).value, 6u);
  EXPECT_EQ(dos.Seek(file.value, SeekMethod::kFromEnd, -1).value, 9u);
  EXPECT_EQ(dos.Seek(file.value, SeekMethod::kFromStart, 7).value, 7u);
  EXPECT_EQ(dos.Write(file.value, {}).value, 0);  // cuts here
  EXPECT_EQ(machine.ReadFile("REC.TMP"), "0123456");
  // From the start the distance is unsigned: FFFFFFFCh is a position.
  EXPECT_EQ(dos.Seek(file.value, SeekMethod::kFromStart, -4).value, 0xFFFFFFFCu);
  dos.Seek(file.value, SeekMethod::kFromStart, 0);
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(dos.Read(file.value, buffer).value, 4);
  EXPECT_TRUE(dos.Close(file.value));
  EXPECT_EQ(dos.Close(file.value).error, DosError::kInvalidHandle);
  EXPECT_EQ(dos.Write(file.value, Bytes("x")).error, DosError::kInvalidHandle);
}

TEST(Trace, OneLinePerCallWithItsInputsAndResult) {
  ScriptedMachine machine;
  machine.MakeDirectory("TMP");
  Dos& dos = machine.dos();
  machine.ClearTrace();
  std::array<std::uint8_t, kFindBufferSize> area{};
  const std::uint8_t record[36] = {};
  dos.Open("C:\\TMP\\_T001.TMP", 0x02);
  const auto created = dos.Create("C:\\TMP\\_T001.TMP", 0);
  const std::string h = std::to_string(created.value);
  dos.Close(created.value);
  dos.Open("C:\\TMP\\_T001.TMP", 0x02);
  dos.GetDeviceInfo(created.value);
  dos.Seek(created.value, SeekMethod::kFromStart, 36);
  dos.Write(created.value, record);
  dos.Close(created.value);
  dos.SetTransferArea(area);
  dos.FindFirst("C:\\TMP\\_T001.TMP", 0);
  dos.Delete("C:\\TMP\\_T001.TMP");
  dos.FindNext();
  dos.CurrentDrive();
  dos.CurrentDirectory(3);
  dos.GetExtendedError();
  dos.Version();
  dos.DirectOutput(0x0D);
  EXPECT_EQ(machine.Trace(),
            (std::vector<std::string>{
                "3Dh open \"C:\\TMP\\_T001.TMP\" mode=02h -> CF error 2",
                "3Ch create \"C:\\TMP\\_T001.TMP\" attribute=00h -> handle " + h,
                "3Eh close handle=" + h + " -> ok",
                "3Dh open \"C:\\TMP\\_T001.TMP\" mode=02h -> handle " + h,
                "4400h get device info handle=" + h + " -> 0042h",
                "42h seek handle=" + h + " method=0 offset=36 -> position 36",
                "40h write handle=" + h + " count=36 -> 36 bytes",
                "3Eh close handle=" + h + " -> ok",
                "1Ah set transfer area -> ok",
                "4Eh find first \"C:\\TMP\\_T001.TMP\" attributes=00h -> \"_T001.TMP\"",
                "41h delete \"C:\\TMP\\_T001.TMP\" -> ok",
                "4Fh find next -> CF error 18",
                "19h current drive -> 2 (C:)",
                "47h current directory drive=3 -> \"\"",
                "59h extended error -> error 18 class 8 action 3 locus 2",
                "30h version -> 5.00",
                "06h output 0Dh -> ok",
            }));
}

TEST(Trace, GoesToTheFileThatTheEnvironmentNames) {
  ScriptedMachine machine;
  const std::string path = (machine.disk() / "trace.log").string();
  HostDosConfig config;
  config.drives[2] = machine.disk().string();
  config.traceFile = path;
  config.output = StandardHandle{-1, false};
  {
    HostDos host(config);
    TracingDos traced(host, host.trace());
    traced.CurrentDrive();
    traced.Version();
  }
  EXPECT_EQ(machine.ReadFile("trace.log"), "19h current drive -> 2 (C:)\n30h version -> 5.00\n");
}

}  // namespace
}  // namespace morvalen::machine
