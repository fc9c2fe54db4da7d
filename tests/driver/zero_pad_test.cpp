#include "driver/zero_pad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/call_sites.h"
#include "driver/text_value.h"
#include "frame/call_site.h"
#include "frame/runtime.h"
#include "support/raised_code.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::RaisedCode;
using testing::ScriptedMachine;

constexpr CallSite kCallerSite{kProgramCodeSegment, 0x0077};

struct ZeroPadTest : ::testing::Test {
  ZeroPadTest() {
    rt.errors.currentProcedure = Procedure::kMainProcedure;
    SetCallSite(rt, kCallerSite);
  }
  ScriptedMachine machine;
  Runtime rt{machine};
};

TEST_F(ZeroPadTest, PadsTheTrimmedNumberToTheWidth) {
  struct Case {
    std::int16_t value;
    std::string digits;  // empty: error 5
  };
  const std::vector<Case> cases = {{0, "000"}, {1, "001"},  {42, "042"},  {999, "999"},
                                   {1000, ""}, {-5, "0-5"}, {-99, "-99"}, {-100, ""}};
  for (const Case& c : cases) {
    Text digits;
    const ErrorCode error = RaisedCode([&] { digits = ZeroPad(rt, c.value, 3); });
    EXPECT_EQ(error, c.digits.empty() ? 5 : 0) << c.value;
    EXPECT_EQ(digits.bytes(), c.digits) << c.value;
    // Neither local survives the call, and the caller is current again.
    EXPECT_EQ(rt.nearData.used(), TextCost(c.digits.size())) << c.value;
    EXPECT_EQ(rt.errors.currentProcedure, Procedure::kMainProcedure);
  }
}

TEST_F(ZeroPadTest, OtherWidths) {
  EXPECT_EQ(ZeroPad(rt, 7, 1).bytes(), "7");
  EXPECT_EQ(ZeroPad(rt, 7, 6).bytes(), "000007");
  EXPECT_EQ(ZeroPad(rt, -32768, 6).bytes(), "-32768");
  EXPECT_EQ(RaisedCode([&] { (void)ZeroPad(rt, 0, 0); }), 5);
}

TEST_F(ZeroPadTest, ErrorInsideIsPlacedInZeroPadsCode) {
  ASSERT_EQ(RaisedCode([&] { (void)ZeroPad(rt, 1000, 3); }), 5);
  const CallSite site = rt.errors.errorSite;
  EXPECT_EQ(site, kZeroPadRepeatFirstChar);
  EXPECT_EQ(site.segment, kProgramCodeSegment);
  EXPECT_GE(site.offset, kZeroPadCode);
  EXPECT_LT(site.offset, kZeroPadCodeEnd);
  // The caller's own site is untouched for its next error.
  EXPECT_EQ(rt.errors.SiteOf(Procedure::kMainProcedure), kCallerSite);
}

TEST_F(ZeroPadTest, OutOfStringSpaceInsideIsPlacedInZeroPadsCode) {
  ScriptedMachine tight;
  Runtime small(tight, TextCost(2) + TextCost(1));  // room for " 1" and "1", not for the pad
  small.errors.currentProcedure = Procedure::kMainProcedure;
  EXPECT_EQ(RaisedCode([&] { (void)ZeroPad(small, 1, 3); }), 14);
  EXPECT_GE(small.errors.errorSite.offset, kZeroPadCode);
  EXPECT_LT(small.errors.errorSite.offset, kZeroPadCodeEnd);
  EXPECT_EQ(small.nearData.used(), 0u);  // the unwind released the locals
}

}  // namespace
}  // namespace morvalen
