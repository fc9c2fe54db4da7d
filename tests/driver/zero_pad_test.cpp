#include "driver/zero_pad.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/call_site.h"
#include "core/runtime.h"
#include "core/text_value.h"
#include "driver/call_sites.h"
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

// Where "Out of string space" is raised inside ZeroPad, by the room the
// text space has. A text of n bytes takes n + 4; at most, with width 3:
//   value 1:  IntegerText " 1" (6); trimming makes "1" (5) beside it (11),
//             then " 1" goes; the pad "00" (6) beside "1" (11); the
//             concatenation extends the pad by 1 (12); the copy of "001" (7)
//             beside the result (7) once "1" has gone (14).
//   value -5: "-5" (6) has no blank to trim and is kept as it is; the pad
//             "0" (5) beside it (11); the concatenation adds 2 (13); the copy
//             of "0-5" (7) beside the result (14).
TEST(ZeroPadSpace, OutOfStringSpaceIsRaisedAtTheCallThatNeedsTheRoom) {
  struct Case {
    std::int16_t value;
    std::uint32_t room;
    std::optional<CallSite> site;  // none: "001" or "0-5" comes back
  };
  const Case cases[] = {
      {1, 5, kZeroPadIntegerText},
      {1, 6, kZeroPadTrimLeadingBlanks},
      {1, 10, kZeroPadTrimLeadingBlanks},
      {1, 11, kZeroPadConcatText},
      {1, 12, kZeroPadCopyResult},
      {1, 13, kZeroPadCopyResult},
      {1, 14, std::nullopt},
      {-5, 5, kZeroPadIntegerText},
      {-5, 6, kZeroPadRepeatFirstChar},
      {-5, 10, kZeroPadRepeatFirstChar},
      {-5, 11, kZeroPadConcatText},
      {-5, 12, kZeroPadConcatText},
      {-5, 13, kZeroPadCopyResult},
      {-5, 14, std::nullopt},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine;
    Runtime rt(machine, c.room);
    rt.errors.currentProcedure = Procedure::kMainProcedure;
    SetCallSite(rt, kCallerSite);
    Text digits;
    const ErrorCode error = RaisedCode([&] { digits = ZeroPad(rt, c.value, 3); });
    const std::string where = std::to_string(c.value) + " in " + std::to_string(c.room);
    if (c.site) {
      EXPECT_EQ(error, 14) << where;
      EXPECT_EQ(rt.errors.errorSite, *c.site) << where;
      EXPECT_EQ(rt.nearData.used(), 0u) << where;  // the unwind released the locals
    } else {
      EXPECT_EQ(error, 0) << where;
      EXPECT_EQ(digits.bytes(), c.value == 1 ? "001" : "0-5") << where;
      EXPECT_EQ(rt.nearData.used(), TextCost(3)) << where;
    }
    EXPECT_EQ(rt.errors.SiteOf(Procedure::kMainProcedure), kCallerSite) << where;
  }
}

}  // namespace
}  // namespace morvalen
