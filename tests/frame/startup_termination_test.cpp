// Whole runs from start-up to the end of the process on the scripted
// machine: the count is typed at the console, so the runs that get as far
// as the main procedure end normally (count 0), after a break, or at the
// open of the first file, which fails when TEMP names a missing directory.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/fault_report.h"
#include "frame/runtime.h"
#include "frame/startup.h"
#include "machine/scripted_keyboard.h"
#include "support/scripted_machine.h"
#include "support/trace_reading.h"

namespace morvalen {
namespace {

using testing::ProcessExit;
using testing::ScriptedMachineOptions;

const std::string kKeyPrompt = "\r\nHit any key to return to system\r\n";

// A scripted machine for start-up and termination: the screen starts at the
// top, break checking is on, and the vectors found at the start are kept to
// see which ones the run left changed.
struct FrameMachine {
  explicit FrameMachine(ScriptedMachineOptions options = {}) : machine(WithTopStart(options)) {
    machine.host().SetBreakFlag(true);
    initialVectors = machine.host().vectors();
    machine.ClearTrace();
  }
  static ScriptedMachineOptions WithTopStart(ScriptedMachineOptions options) {
    options.start = {0, 0};
    return options;
  }

  machine::ScriptedKeyboard& keys() { return machine.keys(); }
  machine::MemoryVideo& screen() { return machine.screen(); }
  // Everything written to standard output, whether the console or a file.
  std::string Output() { return machine.ConsoleOutput() + machine.Output(); }
  std::vector<std::uint8_t> KeyWaits() const { return testing::FlushFunctions(machine.Trace()); }
  bool BreakFlag() { return machine.host().GetBreakFlag(); }
  std::vector<int> ChangedVectors() {
    std::vector<int> changed;
    for (std::size_t i = 0; i < initialVectors.size(); ++i) {
      if (!machine.host().vectors()[i].SameAddress(initialVectors[i]))
        changed.push_back(static_cast<int>(i));
    }
    return changed;
  }

  testing::ScriptedMachine machine;
  machine::VectorTable initialVectors;
};

int RunToExit(FrameMachine& frame) {
  try {
    StartUp(frame.machine);
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "start-up came back";
  return -1;
}

// Typed after the keys already scripted: the key the prompt waits for, once
// the type-ahead has been discarded.
void KeyForThePrompt(FrameMachine& frame) {
  frame.keys().Pause();
  frame.keys().Press('k');
}

TEST(StartUpAndTermination, NormalEndPutsEverythingBack) {
  FrameMachine machine({.outputToConsole = true});
  machine.keys().Type("0", true);
  EXPECT_EQ(RunToExit(machine), 0);
  EXPECT_EQ(machine.Output(), "");
  EXPECT_TRUE(machine.KeyWaits().empty());
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
  EXPECT_TRUE(machine.BreakFlag());
  EXPECT_EQ(machine.screen().RowText(0).substr(0, 3), "? 0");
}

TEST(StartUpAndTermination, ProgramVariablesStartAtZero) {
  FrameMachine machine({.outputToConsole = true});
  machine.keys().Type("-3", true);
  EXPECT_EQ(RunToExit(machine), 0);
  // Both passes ran no body; nothing was printed after the prompt line.
  EXPECT_EQ(machine.screen().RowText(1).find_first_not_of(' '), std::string::npos);
}

TEST(StartUpAndTermination, ErrorReportOnTheConsoleWaitsForAKey) {
  FrameMachine machine({.environment = {"TEMP=C:\\MISSING"}, .outputToConsole = true});
  machine.keys().Type("2", true);
  KeyForThePrompt(machine);
  EXPECT_EQ(RunToExit(machine), 76);
  const std::string report = "\r\nPath not found in module MORVALEN at address 0E6C:0095\r\n";
  EXPECT_EQ(machine.Output(), report + kKeyPrompt);
  // The prompt is written before the wait, which first discards the keys
  // typed ahead and then reads one without echo.
  EXPECT_EQ(machine.KeyWaits(), std::vector<std::uint8_t>{0x07});
  EXPECT_EQ(testing::OutputBeforeFirstFlush(machine.machine.Trace()),
            report.size() + kKeyPrompt.size() - 2);
  EXPECT_EQ(machine.keys().taken(), 3);  // "2", Enter and the key for the prompt
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
  EXPECT_TRUE(machine.BreakFlag());
}

TEST(StartUpAndTermination, RedirectedHandleMeansNoKeyPrompt) {
  for (const bool stdinConsole : {false, true}) {
    ScriptedMachineOptions options{.environment = {"TEMP=C:\\MISSING"}};
    options.outputToConsole = !stdinConsole;
    if (!stdinConsole) options.input = "2\r\n";
    FrameMachine machine(options);
    if (stdinConsole) machine.keys().Type("2", true);
    EXPECT_EQ(RunToExit(machine), 76);
    EXPECT_TRUE(machine.KeyWaits().empty());
    EXPECT_NE(machine.Output().find("Path not found"), std::string::npos);
    EXPECT_EQ(machine.Output().find("Hit any key"), std::string::npos);
  }
}

TEST(StartUpAndTermination, BreakAtTheCountShowsTheKeyPrompt) {
  FrameMachine machine({.outputToConsole = true});
  machine.keys().Type("12");
  machine.keys().Press(machine::keys::kCtrlC);
  // The break's own discard ends at the first pause, the prompt's at the
  // second.
  machine.keys().Pause();
  KeyForThePrompt(machine);
  EXPECT_EQ(RunToExit(machine), 255);
  EXPECT_EQ(machine.Output(), "*Break*" + kKeyPrompt);
  EXPECT_EQ(machine.KeyWaits(), (std::vector<std::uint8_t>{0x00, 0x07}));
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
  EXPECT_TRUE(machine.BreakFlag());
}

TEST(StartUpAndTermination, OldDosVersions) {
  FrameMachine dos20({.outputToConsole = true, .version = {2, 0}});
  EXPECT_EQ(RunToExit(dos20), 255);
  EXPECT_EQ(dos20.Output(), "\r\nRequires DOS 2.10 or later\r\n");
  EXPECT_TRUE(dos20.KeyWaits().empty());
  EXPECT_EQ(dos20.ChangedVectors(), std::vector<int>{});

  FrameMachine dos1({.outputToConsole = true, .version = {1, 25}});
  EXPECT_EQ(RunToExit(dos1), 255);
  EXPECT_EQ(dos1.Output(), "");
  EXPECT_TRUE(testing::ResizeRequests(dos1.machine.Trace()).empty());

  FrameMachine dos210({.outputToConsole = true, .version = {2, 10}});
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

// The case's name stands for it in test output.
void PrintTo(const FarMemoryCase& c, std::ostream* out) {
  *out << c.name;
}

class FarMemory : public ::testing::TestWithParam<FarMemoryCase> {};

TEST_P(FarMemory, GrowingTheBlockMustGoAsDosSays) {
  FrameMachine machine({.outputToConsole = true});
  machine.keys().Type("0", true);
  machine.machine.faults().AnswerResizeNth(1, ResizeOk());
  machine.machine.faults().AnswerResizeNth(2, GetParam().probe);
  machine.machine.faults().AnswerResizeNth(3, GetParam().grow);
  const int exitCode = RunToExit(machine);
  const std::vector<std::uint16_t> requests = testing::ResizeRequests(machine.machine.Trace());
  if (GetParam().message.empty()) {
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(requests.at(1), 0xFFFF);
    EXPECT_EQ(requests.at(2), 0x8000);
    return;
  }
  EXPECT_EQ(exitCode, 255);
  EXPECT_EQ(machine.Output(), "\r\n" + GetParam().message + "\r\n");
  // After a start-up failure no exit step runs, but the vectors go back.
  EXPECT_TRUE(machine.KeyWaits().empty());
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
  // Code and stack fit, the free space after the stack does not.
  FrameMachine machine({.outputToConsole = true, .largestBlock = 0x0410 + 0x0180 - 1});
  EXPECT_EQ(RunToExit(machine), 255);
  EXPECT_EQ(machine.Output(), "\r\nOut of memory\r\n");
  EXPECT_EQ(machine.ChangedVectors(), std::vector<int>{});
}

TEST(StartUpAndTermination, SmallDataSegmentLeavesLessRoomForTexts) {
  // A 32 KB data segment.
  FrameMachine machine({.outputToConsole = true, .largestBlock = 0x0410 + 0x0800});
  machine.keys().Type("0", true);
  EXPECT_EQ(RunToExit(machine), 0);
}

TEST(FaultReport, DivisionBeforeTheTrapsEndsWithTheFaultText) {
  FrameMachine machine({.outputToConsole = true});
  Runtime rt(machine.machine);
  const machine::InterruptVector handler = DivideFaultVector(rt);
  try {
    handler.handler(machine::CriticalError{});
    ADD_FAILURE() << "the fault handler came back";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_EQ(machine.Output(), "\r\nrun-time error R6003\r\n- integer divide by 0\r\n");
  EXPECT_TRUE(machine.KeyWaits().empty());
}

}  // namespace
}  // namespace morvalen
