// Raising a run-time error: the input's conversion trap takes it back
// unreported; otherwise the current procedure's call site is where it is
// reported.
#include "core/raise_error.h"

#include <gtest/gtest.h>

#include "core/call_site.h"
#include "core/error_state.h"
#include "core/runtime.h"
#include "support/raised_code.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::RaisedCode;
using testing::ScriptedMachine;

constexpr CallSite kSite{0x0E6C, 0x00AF};

TEST(RaiseErrorTest, FilledInputTrapTakesTheErrorBackUnreported) {
  ScriptedMachine machine;
  Runtime rt(machine);
  rt.errors.currentProcedure = Procedure::kMainProcedure;
  SetCallSite(rt, kSite);
  bool trapped = false;
  {
    InputErrorTrapScope trap(rt.errors);
    try {
      RaiseError(rt, 6);
    } catch (const RaisedError& error) {
      trapped = error.trapped();
      EXPECT_EQ(error.code(), 6);
    }
  }
  EXPECT_TRUE(trapped);
  EXPECT_EQ(rt.errors.currentErrorCode, 0);
  EXPECT_EQ(machine.Output(), "");
  EXPECT_FALSE(rt.errors.inputErrorTrap);
  // Emptied again, the next error is a real one.
  try {
    RaiseError(rt, 6);
  } catch (const RaisedError& error) {
    EXPECT_FALSE(error.trapped());
  }
  EXPECT_EQ(rt.errors.currentErrorCode, 6);
  EXPECT_EQ(rt.errors.errorSite, kSite);
}

TEST(RaiseErrorTest, BeforeTheMainProcedureTheSiteIsTheStartOfTheCode) {
  ScriptedMachine machine;
  Runtime rt(machine);
  EXPECT_EQ(RaisedCode([&] { RaiseError(rt, 7); }), 7);
  EXPECT_EQ(rt.errors.errorSite, (CallSite{kProgramCodeSegment, 0x0000}));
}

}  // namespace
}  // namespace morvalen
