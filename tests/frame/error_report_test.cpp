/*
 * Checks the text of error reports, the exit codes of guarded runs and the errors raised by the
 * division and overflow traps. The first tests call WriteErrorReport directly with a code and a
 * site. The RunGuarded tests go the whole way: a body records call sites and raises an error, the
 * top level reports it, and the scripted machine turns the end of the process into a ProcessExit
 * that the helper catches.
 */
#include "frame/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/call_site.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "driver/call_sites.h"
#include "driver/zero_pad.h"
#include "frame/run_guarded.h"
#include "frame/traps.h"
#include "support/raised_code.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::ProcessExit;
using testing::RaisedCode;
using testing::ScriptedMachine;

constexpr CallSite kSite{0x0E6C, 0x00AF};

TEST(ErrorReport, BytesByCode) {
  // The codes 0x9800 and 0x9802 give the message alone, without module or address. 200 and 255
  // have no text of their own and share "Unprintable error".
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {75, "\r\nPath/File access error in module MORVALEN at address 0E6C:00AF\r\n"},
      {200, "\r\nUnprintable error in module MORVALEN at address 0E6C:00AF\r\n"},
      {255, "\r\nUnprintable error in module MORVALEN at address 0E6C:00AF\r\n"},
      {0x9000, "\r\nString space corrupt in module MORVALEN at address 0E6C:00AF\r\n"},
      {0x9007, "\r\nOut of stack space in module MORVALEN at address 0E6C:00AF\r\n"},
      {0x9400, "\r\nNo line number in module MORVALEN at address 0E6C:00AF\r\n"},
      {0x9800, "\r\nRequires DOS 2.10 or later\r\n"},
      {0x9802, "\r\nOut of memory\r\n"},
  };
  for (const auto& [code, expected] : cases) {
    ScriptedMachine machine;
    Runtime rt(machine);
    WriteErrorReport(rt, code, kSite);
    EXPECT_EQ(machine.Output(), expected) << std::hex << code;
  }
}

TEST(ErrorReport, AddressIsFourUpperCaseDigitsEachSide) {
  ScriptedMachine machine;
  Runtime rt(machine);
  // 00A0 shows that leading zeros are kept, BEEF that the hex letters are upper case.
  WriteErrorReport(rt, 5, CallSite{0x00A0, 0xBEEF});
  EXPECT_EQ(machine.Output(),
            "\r\nIllegal function call in module MORVALEN at address 00A0:BEEF\r\n");
}

// Runs `body` as the main procedure under the top level, with Enter typed
// at the key prompt of the console; returns the exit code the run ended
// with.
int RunAsMain(ScriptedMachine& machine, Runtime& rt, const std::function<void()>& body) {
  // The prompt discards keys typed ahead before it waits. The pause ends that discard, so Enter is
  // still there to answer the prompt.
  machine.keys().Pause();
  machine.keys().Press(machine::keys::kEnter);
  rt.errors.currentProcedure = Procedure::kMainProcedure;
  try {
    RunGuarded(rt, body);
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
  // No exit code is negative, so -1 tells a body that simply returned from a run that ended the
  // process.
  return -1;
}

TEST(RunGuardedTest, ReportsAtTheCallSiteAndExitsWithTheErrorsCode) {
  struct Case {
    std::uint16_t code;
    // Codes up to 255 become the exit code unchanged; larger ones such as 0x9000 end the run with
    // 255.
    int exitCode;
    std::string report;
  };
  const std::vector<Case> cases = {
      {75, 75, "\r\nPath/File access error in module MORVALEN at address 0E6C:0047\r\n"},
      {200, 200, "\r\nUnprintable error in module MORVALEN at address 0E6C:0047\r\n"},
      {255, 255, "\r\nUnprintable error in module MORVALEN at address 0E6C:0047\r\n"},
      {0x9000, 255, "\r\nString space corrupt in module MORVALEN at address 0E6C:0047\r\n"},
      {0x9800, 255, "\r\nRequires DOS 2.10 or later\r\n"},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine;
    Runtime rt(machine);
    const int exitCode = RunAsMain(machine, rt, [&] {
      SetCallSite(rt, CallSite{kProgramCodeSegment, 0x0047});
      RaiseError(rt, c.code);
    });
    EXPECT_EQ(exitCode, c.exitCode) << std::hex << c.code;
    // The full code is kept here even where the exit code was cut to 255.
    EXPECT_EQ(rt.errors.currentErrorCode, c.code);
    // The report comes first; termination may add its own lines after it.
    EXPECT_EQ(machine.Output().substr(0, c.report.size()), c.report) << std::hex << c.code;
  }
}

TEST(RunGuardedTest, LatestCallSiteOfTheCurrentProcedureIsReported) {
  ScriptedMachine machine;
  Runtime rt(machine);
  const int exitCode = RunAsMain(machine, rt, [&] {
    // Neither of these two sites may appear in the report: ZeroPad fails at a later one,
    // kZeroPadRepeatFirstChar, shown as 0E6C:0135.
    SetCallSite(rt, CallSite{kProgramCodeSegment, 0x0040});
    SetCallSite(rt, CallSite{kProgramCodeSegment, 0x0052});
    (void)ZeroPad(rt, -100, 3);
  });
  EXPECT_EQ(exitCode, 5);
  EXPECT_TRUE(machine.Output().starts_with(
      "\r\nIllegal function call in module MORVALEN at address 0E6C:0135\r\n"))
      << machine.Output();
  EXPECT_EQ(rt.errors.errorSite, kZeroPadRepeatFirstChar);
}

// No ProcessExit is caught here, so a run that ended the process instead of returning would fail
// the test.
TEST(RunGuardedTest, NormalReturnWritesNothing) {
  ScriptedMachine machine;
  Runtime rt(machine);
  RunGuarded(rt, [] {});
  EXPECT_EQ(machine.Output(), "");
  EXPECT_EQ(rt.errors.currentErrorCode, 0);
}

TEST(Traps, DivisionAndOverflowRaiseThroughTheirVectors) {
  ScriptedMachine machine;
  Runtime rt(machine);
  rt.errors.currentProcedure = Procedure::kMainProcedure;
  SetCallSite(rt, kSite);
  const machine::InterruptVector division = DivisionTrapVector(rt);
  const machine::InterruptVector overflow = OverflowTrapVector(rt);
  // Asserted rather than expected, because the calls below need a handler that is not empty.
  ASSERT_TRUE(division.handler && overflow.handler);

  // The handlers are called directly, without being installed in the machine's vector table.
  // Division raises 11, at the site recorded last.
  EXPECT_EQ(RaisedCode([&] { division.handler({}); }), 11);
  EXPECT_EQ(rt.errors.errorSite, kSite);
  // The program's own code trapped: Overflow.
  EXPECT_EQ(RaisedCode([&] { overflow.handler({}); }), 6);
  {
    // Inside a run-time operation: Illegal function call.
    RuntimeOperation inProgress(rt.errors);
    EXPECT_EQ(RaisedCode([&] { overflow.handler({}); }), 5);
  }
  // The count must be back at zero once the scope is left, although an error was raised inside it.
  EXPECT_EQ(rt.errors.operationsInProgress, 0);
}

}  // namespace
}  // namespace morvalen
