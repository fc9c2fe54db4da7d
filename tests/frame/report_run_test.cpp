// Error reports at the end of a run on the scripted machine, with standard
// output captured as bytes (redirected, so no key prompt follows).
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "console/console_state.h"
#include "core/call_site.h"
#include "core/messages.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "frame/run_guarded.h"
#include "frame/traps.h"
#include "machine/dos_function.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::ProcessExit;
using testing::ScriptedMachine;

constexpr CallSite kOpenSite{kProgramCodeSegment, 0x0047};
constexpr std::uint16_t kRandomMode = 4;

// The report line of `code` at kOpenSite.
std::string ReportAtOpenSite(std::uint16_t code) {
  return "\r\n" + std::string(*LookupMessage(static_cast<std::uint16_t>(0x1000 + code))) +
         " in module MORVALEN at address 0E6C:0047\r\n";
}

struct ReportRun {
  explicit ReportRun(testing::ScriptedMachineOptions options = {})
      : machine(std::move(options)), rt(machine) {
    rt.console.StdoutRedirected = true;
    rt.errors.currentProcedure = Procedure::kMainProcedure;
  }
  // Runs `body` under the top level; the exit code it ended with.
  int Run(const std::function<void()>& body) {
    try {
      RunGuarded(rt, body);
    } catch (const ProcessExit& exit) {
      return exit.code;
    }
    return -1;
  }
  ScriptedMachine machine;
  Runtime rt;
};

TEST(ReportRunTest, FailedOpenIsReportedAtTheCallersSite) {
  ReportRun run;
  const int exitCode = run.Run([&] {
    SetCallSite(run.rt, kOpenSite);
    OpenFile(run.rt, "C:\\NOWHERE\\_T001.TMP", 1, 36, kRandomMode);
  });
  EXPECT_EQ(exitCode, 76);
  EXPECT_EQ(run.machine.Output(), ReportAtOpenSite(76));
}

TEST(ReportRunTest, ErrorWhileClosingAtTheEndIsReportedAgain) {
  ReportRun run;
  const int exitCode = run.Run([&] {
    SetCallSite(run.rt, CallSite{kProgramCodeSegment, 0x0040});
    OpenFile(run.rt, "C:\\_T001.TMP", 1, 36, kRandomMode);
    machine::FaultyDos& faults = run.machine.faults();
    faults.FailNth(machine::DosFunction::kClose, faults.Calls(machine::DosFunction::kClose) + 1,
                   machine::DosError::kAccessDenied);
    SetCallSite(run.rt, kOpenSite);
    RaiseError(run.rt, 75);
  });
  const std::string output = run.machine.Output();
  const std::string first = ReportAtOpenSite(75);
  ASSERT_TRUE(output.starts_with(first)) << output;
  // The close that fails during termination gives a second report at the
  // same place, and its code ends the run.
  ASSERT_GE(exitCode, 1);
  ASSERT_LE(exitCode, 255);
  EXPECT_EQ(output.substr(first.size()), ReportAtOpenSite(static_cast<std::uint16_t>(exitCode)));
  EXPECT_TRUE(run.rt.files.entries.empty());
}

TEST(ReportRunTest, HostDivideSignalIsDivisionByZero) {
  ReportRun run({.routeDivideSignal = true});
  run.rt.dos().SetVector(0x00, DivisionTrapVector(run.rt));
  const int exitCode = run.Run([&] {
    SetCallSite(run.rt, kOpenSite);
    std::raise(SIGFPE);
    // The trap is taken at the next DOS service the run-time asks for.
    OpenFile(run.rt, "C:\\_T001.TMP", 1, 36, kRandomMode);
  });
  EXPECT_EQ(exitCode, 11);
  EXPECT_EQ(run.machine.Output(), ReportAtOpenSite(11));
}

}  // namespace
}  // namespace morvalen
