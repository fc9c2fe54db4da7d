// Whole runs from start-up to the end of the process on a machine without a
// disk: the count is typed at the console, so the runs that get as far as
// the main procedure end normally (count 0), after a break, or at the open
// of the first file, which this machine refuses with "path not found".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/fault_report.h"
#include "frame/frame_machine.h"
#include "frame/runtime.h"
#include "frame/startup.h"
#include "machine/scripted_keyboard.h"

namespace morvalen {
namespace {

using testing::BareExit;
using testing::FrameMachine;

const std::string kKeyPrompt = "\r\nHit any key to return to system\r\n";

int RunToExit(FrameMachine& machine) {
  try {
    StartUp(machine);
  } catch (const BareExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "start-up came back";
  return -1;
}

TEST(StartUpAndTermination, NormalEndPutsEverythingBack) {
  FrameMachine machine;
  machine.keys().Type("0", true);
  EXPECT_EQ(RunToExit(machine), 0);
  EXPECT_EQ(machine.frameDos().output, "");
  EXPECT_TRUE(machine.frameDos().keyWaits.empty());
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
  EXPECT_TRUE(machine.frameDos().breakFlag);
  EXPECT_EQ(machine.screen().RowText(0).substr(0, 3), "? 0");
}

TEST(StartUpAndTermination, ProgramVariablesStartAtZero) {
  FrameMachine machine;
  machine.keys().Type("-3", true);
  EXPECT_EQ(RunToExit(machine), 0);
  // Both passes ran no body; nothing was printed after the prompt line.
  EXPECT_EQ(machine.screen().RowText(1).find_first_not_of(' '), std::string::npos);
}

TEST(StartUpAndTermination, ErrorReportOnTheConsoleWaitsForAKey) {
  FrameMachine machine;
  machine.frameDos().environment = {"TEMP=C:\\MISSING"};
  machine.keys().Type("2", true);
  EXPECT_EQ(RunToExit(machine), 76);
  const std::string report = "\r\nPath not found in module MORVALEN at address 0E6C:0095\r\n";
  EXPECT_EQ(machine.frameDos().output, report + kKeyPrompt);
  // The prompt is written before the wait, which first discards the keys
  // typed ahead and then reads one without echo.
  EXPECT_EQ(machine.frameDos().keyWaits, std::vector<std::uint8_t>{0x07});
  EXPECT_EQ(machine.frameDos().outputAtFirstKeyWait, report.size() + kKeyPrompt.size() - 2);
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
  EXPECT_TRUE(machine.frameDos().breakFlag);
}

TEST(StartUpAndTermination, RedirectedHandleMeansNoKeyPrompt) {
  for (const bool stdinConsole : {false, true}) {
    FrameMachine machine;
    machine.frameDos().environment = {"TEMP=C:\\MISSING"};
    machine.frameDos().stdinConsole = stdinConsole;
    machine.frameDos().stdoutConsole = !stdinConsole;
    if (stdinConsole) machine.keys().Type("2", true);
    if (!stdinConsole) machine.frameDos().stdinBytes = "2\r\n";
    EXPECT_EQ(RunToExit(machine), 76);
    EXPECT_TRUE(machine.frameDos().keyWaits.empty());
    EXPECT_EQ(machine.frameDos().output.find("Hit any key"), std::string::npos);
  }
}

TEST(StartUpAndTermination, BreakAtTheCountShowsTheKeyPrompt) {
  FrameMachine machine;
  machine.keys().Type("12");
  machine.keys().Press(machine::keys::kCtrlC);
  EXPECT_EQ(RunToExit(machine), 255);
  EXPECT_EQ(machine.frameDos().output, "*Break*" + kKeyPrompt);
  EXPECT_EQ(machine.frameDos().keyWaits, (std::vector<std::uint8_t>{0x00, 0x07}));
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
  EXPECT_TRUE(machine.frameDos().breakFlag);
}

TEST(StartUpAndTermination, OldDosVersions) {
  FrameMachine dos20;
  dos20.frameDos().version = {2, 0};
  EXPECT_EQ(RunToExit(dos20), 255);
  EXPECT_EQ(dos20.frameDos().output, "\r\nRequires DOS 2.10 or later\r\n");
  EXPECT_TRUE(dos20.frameDos().keyWaits.empty());
  EXPECT_EQ(dos20.ChangedVectors(), std::vector<int>{});

  FrameMachine dos1;
  dos1.frameDos().version = {1, 25};
  EXPECT_EQ(RunToExit(dos1), 255);
  EXPECT_EQ(dos1.frameDos().output, "");
  EXPECT_TRUE(dos1.frameDos().resizeRequests.empty());

  FrameMachine dos210;
  dos210.frameDos().version = {2, 10};
  dos210.keys().Type("0", true);
  EXPECT_EQ(RunToExit(dos210), 0);
}

using Resize = machine::DosResult<machine::ResizeOutcome>;
Resize ResizeOk() {
  return Resize::Ok({});
}
Resize ResizeFails(machine::DosError error, std::uint16_t largest = 0x8000) {
  return {true, error, machine::ResizeOutcome{largest}};
}

struct FarMemoryCase {
  std::string name;
  Resize probe;
  Resize grow;
  std::string message;  // empty: the run goes on
};

class FarMemory : public ::testing::TestWithParam<FarMemoryCase> {};

TEST_P(FarMemory, GrowingTheBlockMustGoAsDosSays) {
  FrameMachine machine;
  machine.keys().Type("0", true);
  machine.frameDos().resizeScript = {ResizeOk(), GetParam().probe, GetParam().grow};
  const int exitCode = RunToExit(machine);
  if (GetParam().message.empty()) {
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(machine.frameDos().resizeRequests.at(1), 0xFFFF);
    EXPECT_EQ(machine.frameDos().resizeRequests.at(2), 0x8000);
    return;
  }
  EXPECT_EQ(exitCode, 255);
  EXPECT_EQ(machine.frameDos().output, "\r\n" + GetParam().message + "\r\n");
  // After a start-up failure no exit step runs, but the vectors go back.
  EXPECT_TRUE(machine.frameDos().keyWaits.empty());
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FarMemory,
    ::testing::Values(
        FarMemoryCase{"LargestSizeThenGrown", ResizeFails(machine::DosError::kNotEnoughMemory),
                      ResizeOk(), ""},
        FarMemoryCase{"ProbeSucceeds", ResizeOk(), ResizeOk(), "DOS memory-arena error"},
        FarMemoryCase{"ProbeArenaTrashed", ResizeFails(machine::DosError::kArenaTrashed),
                      ResizeOk(), "DOS memory-arena error"},
        FarMemoryCase{"ProbeOtherError", ResizeFails(machine::DosError::kInvalidHandle), ResizeOk(),
                      "Far heap corrupt"},
        FarMemoryCase{"GrowNotEnough", ResizeFails(machine::DosError::kNotEnoughMemory),
                      ResizeFails(machine::DosError::kNotEnoughMemory), "DOS memory-arena error"},
        FarMemoryCase{"GrowArenaTrashed", ResizeFails(machine::DosError::kNotEnoughMemory),
                      ResizeFails(machine::DosError::kArenaTrashed), "DOS memory-arena error"},
        FarMemoryCase{"GrowOtherError", ResizeFails(machine::DosError::kNotEnoughMemory),
                      ResizeFails(machine::DosError::kInvalidHandle), "Far heap corrupt"}),
    [](const auto& param) { return param.param.name; });

TEST(StartUpAndTermination, TooLittleMemoryForTheDataSegment) {
  FrameMachine machine;
  // Code and stack fit, the free space after the stack does not.
  machine.frameDos().blockLimit = 0x0410 + 0x0180 - 1;
  EXPECT_EQ(RunToExit(machine), 255);
  EXPECT_EQ(machine.frameDos().output, "\r\nOut of memory\r\n");
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
}

TEST(StartUpAndTermination, SmallDataSegmentLeavesLessRoomForTexts) {
  FrameMachine machine;
  machine.frameDos().blockLimit = 0x0410 + 0x0800;  // a 32 KB data segment
  machine.keys().Type("0", true);
  EXPECT_EQ(RunToExit(machine), 0);
}

TEST(FaultReport, DivisionBeforeTheTrapsEndsWithTheFaultText) {
  FrameMachine machine;
  Runtime rt(machine);
  const machine::InterruptVector handler = DivideFaultVector(rt);
  try {
    handler.handler(machine::CriticalError{});
    ADD_FAILURE() << "the fault handler came back";
  } catch (const BareExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_EQ(machine.frameDos().output, "\r\nrun-time error R6003\r\n- integer divide by 0\r\n");
  EXPECT_TRUE(machine.frameDos().keyWaits.empty());
}

}  // namespace
}  // namespace morvalen
