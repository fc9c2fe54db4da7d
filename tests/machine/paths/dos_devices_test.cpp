// Names as DOS reads them before it looks at a disk: a component ending in a
// single dot has an empty extension, and the device names stand for the
// devices in any directory, never for host files of that name.
#include "machine/paths/dos_devices.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

enum class Call : std::uint8_t { kOpen, kCreate, kDelete, kFind };

// Every host file below C:, by its path there, with its content.
std::map<std::string, std::string> HostTree(const ScriptedMachine& machine) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.disk())) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), machine.disk()).string()] =
        testing::ReadHostFile(entry.path());
  }
  return files;
}

// What one call of a table came to: its error and, for an open or create
// that succeeded, what 4400h told of the handle (closed again since).
struct CallResult {
  DosError error = DosError::kNone;
  std::optional<std::uint16_t> deviceInfo;
};

CallResult MakeCall(Dos& dos, Call call, const char* path) {
  switch (call) {
    case Call::kOpen:
    case Call::kCreate: {
      const auto opened = call == Call::kOpen ? dos.Open(path, 0x02) : dos.Create(path, 0);
      if (!opened) return CallResult{opened.error, std::nullopt};
      const std::uint16_t info = dos.GetDeviceInfo(opened.value).value;
      EXPECT_TRUE(dos.Close(opened.value));
      return CallResult{DosError::kNone, info};
    }
    case Call::kDelete:
      return CallResult{dos.Delete(path).error, std::nullopt};
    case Call::kFind: {
      std::array<std::uint8_t, kFindBufferSize> area{};
      dos.SetTransferArea(area);
      const DosError error = dos.FindFirst(path, 0).error;
      // Only the test file or the file without extension is found.
      while (error == DosError::kNone && dos.FindNext()) ADD_FAILURE() << "a second match";
      return CallResult{error, std::nullopt};
    }
  }
  return CallResult{};
}

struct NameCase {
  Call call;
  const char* path;
  DosError error;
  // For an open or create that succeeds: what 4400h tells of the handle.
  std::uint16_t deviceInfo = 0;
  // The device the handler on vector 24h is told of (code 2, not ready).
  const char* notReady = nullptr;
  // A host file the call makes (+) or removes (-); every other host file
  // stays as it was.
  const char* change = nullptr;
};

TEST(DosNames, TrailingDotsAndDeviceNames) {
  constexpr std::uint16_t kDiskFileOnC = 0x0042;
  constexpr std::uint16_t kNullDevice = 0x8084;
  constexpr std::uint16_t kConsole = 0x80D3;
  const NameCase cases[] = {
      // A single trailing dot is an empty extension, in every component.
      {Call::kOpen, "C:\\TMP.\\_T001.TMP", DosError::kNone, kDiskFileOnC},
      {Call::kOpen, "c:\\tmp.\\_t001.tmp.", DosError::kNone, kDiskFileOnC},  // by case
      {Call::kOpen, "C:\\TMP\\README.", DosError::kNone, kDiskFileOnC},
      {Call::kOpen, "C:\\TMP\\..\\TMP.\\README", DosError::kNone, kDiskFileOnC},
      {Call::kOpen, "C:\\ARCHIVE\\OLD.TXT", DosError::kNone, kDiskFileOnC},  // by DOS form
      {Call::kOpen, "C:\\ARCHIVE.\\OLD.TXT", DosError::kNone, kDiskFileOnC},
      // A one-letter component is no different.
      {Call::kOpen, "C:\\A.\\B", DosError::kNone, kDiskFileOnC},
      {Call::kCreate, "C:\\A\\N.", DosError::kNone, kDiskFileOnC, nullptr, "+A/N"},
      {Call::kOpen, "C:\\TMP..\\_T001.TMP", DosError::kPathNotFound},  // two dots stay
      {Call::kOpen, "C:\\TMP\\README..", DosError::kFileNotFound},
      {Call::kCreate, "C:\\TMP.\\NEW.", DosError::kNone, kDiskFileOnC, nullptr, "+tmp/NEW"},
      {Call::kDelete, "C:\\TMP.\\_T001.TMP.", DosError::kNone, 0, nullptr, "-tmp/_T001.TMP"},
      {Call::kFind, "C:\\TMP.\\*.TMP", DosError::kNone},
      {Call::kFind, "C:\\TMP\\README.", DosError::kNone},
      // The null device and the console, with any extension, in any
      // directory that exists; the host files of those names are not used.
      {Call::kOpen, "C:\\TMP\\NUL.TMP", DosError::kNone, kNullDevice},
      {Call::kOpen, "nul", DosError::kNone, kNullDevice},
      {Call::kOpen, "C:\\TMP\\NUL.", DosError::kNone, kNullDevice},
      {Call::kCreate, "C:\\TMP\\NUL.TMP", DosError::kNone, kNullDevice},
      {Call::kCreate, "C:\\TMP\\Nul", DosError::kNone, kNullDevice},
      {Call::kOpen, "C:\\TMP\\CON", DosError::kNone, kConsole},
      {Call::kCreate, "C:\\CON.TXT", DosError::kNone, kConsole},
      {Call::kOpen, "C:\\NOWHERE\\NUL", DosError::kPathNotFound},
      {Call::kCreate, "C:\\NOWHERE\\CON", DosError::kPathNotFound},
      // The ports and the clock are not on this host: not ready.
      {Call::kOpen, "C:\\TMP\\AUX", DosError::kFailOnInt24, 0, "AUX     "},
      {Call::kOpen, "C:\\PRN.TXT", DosError::kFailOnInt24, 0, "PRN     "},
      {Call::kCreate, "C:\\TMP\\COM4.DAT", DosError::kFailOnInt24, 0, "COM4    "},
      {Call::kCreate, "LPT3", DosError::kFailOnInt24, 0, "LPT3    "},
      {Call::kOpen, "C:\\lpt1", DosError::kFailOnInt24, 0, "LPT1    "},
      {Call::kOpen, "C:\\CLOCK$", DosError::kFailOnInt24, 0, "CLOCK$  "},
      {Call::kOpen, "C:\\COM5", DosError::kFileNotFound},  // no such device: a file name
      {Call::kCreate, "C:\\LPT4", DosError::kNone, kDiskFileOnC, nullptr, "+LPT4"},
      // A device is never a directory, nor a file to delete or to find.
      {Call::kOpen, "C:\\AUX\\OLD.TXT", DosError::kPathNotFound},
      {Call::kCreate, "C:\\TMP\\CON.D\\NEW", DosError::kPathNotFound},
      {Call::kFind, "C:\\NUL\\*.*", DosError::kPathNotFound},
      {Call::kDelete, "C:\\TMP\\NUL.TMP", DosError::kAccessDenied},
      {Call::kDelete, "C:\\TMP\\CON", DosError::kAccessDenied},
      {Call::kDelete, "C:\\NOWHERE\\NUL", DosError::kPathNotFound},
      {Call::kFind, "C:\\TMP\\NUL.TMP", DosError::kNoMoreFiles},
      {Call::kFind, "C:\\TMP\\NUL.*", DosError::kNoMoreFiles},
      {Call::kFind, "C:\\TMP\\NU?.TMP", DosError::kNoMoreFiles},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.path);
    ScriptedMachine machine;
    machine.WriteFile("tmp/_T001.TMP", "data");
    machine.WriteFile("tmp/README", "read me");
    machine.WriteFile("tmp/nul.tmp", "a host file named like the device");
    machine.WriteFile("tmp/con", "another");
    machine.WriteFile("aux/OLD.TXT", "old");
    machine.WriteFile("archive./OLD.TXT", "old");
    machine.WriteFile("A/B", "one letter");
    auto expected = HostTree(machine);
    std::vector<CriticalError> seen;
    machine.dos().SetVector(0x24, InterruptVector{0x1234, 0x0010, [&](const CriticalError& e) {
                                                    seen.push_back(e);
                                                    return CriticalAction::kFail;
                                                  }});
    const CallResult result = MakeCall(machine.dos(), c.call, c.path);
    EXPECT_EQ(result.error, c.error);
    if (result.deviceInfo) {
      EXPECT_EQ(*result.deviceInfo, c.deviceInfo);
    }
    if (c.notReady != nullptr) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen.front().code, 0x02);
      EXPECT_FALSE(seen.front().onDisk);
      EXPECT_EQ(seen.front().deviceName, c.notReady);
    } else {
      EXPECT_TRUE(seen.empty());
    }
    if (c.change != nullptr && c.change[0] == '+') expected[c.change + 1] = "";
    if (c.change != nullptr && c.change[0] == '-') expected.erase(c.change + 1);
    EXPECT_EQ(HostTree(machine), expected);
    EXPECT_EQ(machine.host().OpenHandleCount(), 3u);
  }
}

// The calls of one operation, as the run-time makes them, with device names
// and file names in turn: each call takes the path it is given for what it
// names, whatever the call before it named.
TEST(DosNames, DevicesAndFilesInTurnWithinOneOperation) {
  constexpr std::uint16_t kDiskFileOnC = 0x0042;
  constexpr std::uint16_t kNullDevice = 0x8084;
  constexpr std::uint16_t kConsole = 0x80D3;
  const struct {
    Call call;
    const char* path;
    DosError error;
    std::uint16_t deviceInfo;
  } calls[] = {
      {Call::kOpen, "C:\\TMP\\_T001.TMP", DosError::kNone, kDiskFileOnC},
      {Call::kOpen, "C:\\TMP\\NUL.TMP", DosError::kNone, kNullDevice},
      {Call::kOpen, "C:\\TMP\\NUL.TMP", DosError::kNone, kNullDevice},
      {Call::kOpen, "C:\\TMP\\_T001.TMP", DosError::kNone, kDiskFileOnC},
      {Call::kCreate, "C:\\TMP\\CON", DosError::kNone, kConsole},
      {Call::kCreate, "C:\\TMP\\CON", DosError::kNone, kConsole},
      {Call::kCreate, "C:\\TMP\\_T002.TMP", DosError::kNone, kDiskFileOnC},
      {Call::kDelete, "C:\\TMP\\NUL.TMP", DosError::kAccessDenied, 0},
      {Call::kFind, "C:\\TMP\\NUL.TMP", DosError::kNoMoreFiles, 0},
      {Call::kFind, "C:\\TMP\\_T002.TMP", DosError::kNone, 0},
      {Call::kDelete, "C:\\TMP\\_T002.TMP", DosError::kNone, 0},
      {Call::kOpen, "C:\\TMP\\NUL.", DosError::kNone, kNullDevice},
  };
  ScriptedMachine machine;
  machine.WriteFile("tmp/_T001.TMP", "data");
  machine.WriteFile("tmp/nul.tmp", "a host file named like the device");
  machine.WriteFile("tmp/con", "another");
  const DosStep step(machine.dos());
  for (const auto& c : calls) {
    SCOPED_TRACE(c.path);
    const CallResult result = MakeCall(machine.dos(), c.call, c.path);
    EXPECT_EQ(result.error, c.error);
    const bool opens = c.call == Call::kOpen || c.call == Call::kCreate;
    EXPECT_EQ(result.deviceInfo, opens ? std::optional<std::uint16_t>(c.deviceInfo) : std::nullopt);
  }
  EXPECT_EQ(testing::ReadHostFile(machine.disk() / "tmp/nul.tmp"),
            "a host file named like the device");
  EXPECT_EQ(testing::ReadHostFile(machine.disk() / "tmp/con"), "another");
  EXPECT_FALSE(std::filesystem::exists(machine.disk() / "tmp/_T002.TMP"));
}

// A directory found by case holds only while its parent keeps its stamp:
// once the parent changes, the path is walked again, and a device's name
// behind it is still the device.
TEST(DosNames, ADeviceNameBehindADirectoryWalkedAgainIsTheDevice) {
  constexpr std::uint16_t kNullDevice = 0x8084;
  ScriptedMachine machine;
  machine.WriteFile("tmp/_T001.TMP", "data");
  machine.WriteFile("tmp/nul.tmp", "a host file named like the device");
  Dos& dos = machine.dos();
  EXPECT_EQ(MakeCall(dos, Call::kOpen, "C:\\TMP\\_T001.TMP").deviceInfo, 0x0042);
  machine.WriteFile("unrelated", "");
  EXPECT_EQ(MakeCall(dos, Call::kOpen, "C:\\TMP\\NUL.TMP").deviceInfo, kNullDevice);
  EXPECT_EQ(testing::ReadHostFile(machine.disk() / "tmp/nul.tmp"),
            "a host file named like the device");
}

// A device's name is not a file's: no call looks for it among the names of
// the directory, not even where a host file of that name in another case is
// there to be found.
TEST(DosNames, ADeviceNameIsNotLookedForAmongTheDirectorysNames) {
  ScriptedMachine machine;
  machine.WriteFile("TMP/nul.tmp", "a host file named like the device");
  Dos& dos = machine.dos();
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  const std::uint64_t scans = machine.host().directoryIndex().scans();
  const auto created = dos.Create("C:\\TMP\\NUL.TMP", 0);
  ASSERT_TRUE(created);
  EXPECT_TRUE(dos.Close(created.value));
  const auto opened = dos.Open("C:\\TMP\\NUL.TMP", 0x02);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(dos.Close(opened.value));
  EXPECT_EQ(dos.Delete("C:\\TMP\\NUL.TMP").error, DosError::kAccessDenied);
  EXPECT_EQ(dos.FindFirst("C:\\TMP\\NUL.TMP", 0).error, DosError::kNoMoreFiles);
  EXPECT_EQ(machine.host().directoryIndex().scans(), scans);
  EXPECT_EQ(testing::ReadHostFile(machine.disk() / "TMP/nul.tmp"),
            "a host file named like the device");
}

TEST(DosNames, TheNullDeviceSwallowsWritesAndReadsNothing) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  const auto null = dos.Create("C:\\NUL.TMP", 0);
  ASSERT_TRUE(null);
  const std::uint8_t record[36] = {};
  EXPECT_EQ(dos.Write(null.value, record).value, 36);
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(dos.Read(null.value, buffer).value, 0);
  EXPECT_EQ(dos.Seek(null.value, SeekMethod::kFromStart, 72).value, 0u);
  EXPECT_TRUE(dos.Close(null.value));
}

// The console opened by name is where the session's console is: the screen
// whenever there is a terminal, standard output and input without one.
TEST(DosNames, TheConsoleIsTheSessionsConsole) {
  const auto writeToConsole = [](ScriptedMachine& machine) {
    const auto console = machine.dos().Open("C:\\CON", 0x02);
    ASSERT_TRUE(console);
    const std::uint8_t text[] = {'h', 'i'};
    EXPECT_EQ(machine.dos().Write(console.value, text).value, 2);
    machine.dos().Close(console.value);
  };
  ScriptedMachine terminal({.outputToConsole = true});
  writeToConsole(terminal);
  EXPECT_EQ(terminal.ConsoleOutput(), "hi");

  // Standard output redirected, the terminal still there.
  ScriptedMachine outputRedirected;
  writeToConsole(outputRedirected);
  EXPECT_EQ(outputRedirected.ConsoleOutput(), "hi");
  EXPECT_EQ(outputRedirected.Output(), "");

  // No terminal at all: standard output, and the bytes of standard input.
  ScriptedMachine redirected({.input = std::string("typed\r\n")});
  writeToConsole(redirected);
  EXPECT_EQ(redirected.Output(), "hi");
  EXPECT_EQ(redirected.ConsoleOutput(), "");
  const auto console = redirected.dos().Open("CON", 0x00);
  ASSERT_TRUE(console);
  std::array<std::uint8_t, 16> buffer{};
  const auto got = redirected.dos().Read(console.value, buffer);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + got.value), "typed\r\n");
}

}  // namespace
}  // namespace morvalen::machine
