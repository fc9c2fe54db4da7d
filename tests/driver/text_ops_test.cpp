#include "driver/text_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_codes.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "support/raised_code.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::RaisedCode;
using testing::ScriptedMachine;

struct TextOpsTest : ::testing::Test {
  ScriptedMachine machine;
  Runtime rt{machine};
};

TEST_F(TextOpsTest, IntegerTextHasSignPositionAndDigits) {
  const std::vector<std::pair<std::int16_t, std::string>> cases = {
      {0, " 0"}, {42, " 42"}, {-5, "-5"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(IntegerText(rt, value).bytes(), expected) << value;
  }
}

TEST_F(TextOpsTest, TrimLeadingBlanksRemovesOnlyLeadingSpaces) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   ab  ", "ab  "},  // blanks at the end stay
      {"\t ab", "\t ab"},   // a tab stops the trimming
      {" \0 x"s, "\0 x"s},  // so does a NUL
      {"a b", "a b"},      {"    ", ""}, {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(TrimLeadingBlanks(rt, std::string_view(input)).bytes(), expected) << input;
    EXPECT_EQ(TrimLeadingBlanks(rt, NewText(rt, input)).bytes(), expected) << input;
  }
  EXPECT_EQ(rt.nearData.used(), 0u);
}

// TrimLeadingBlanksInPlace is TrimLeadingBlanks of a temporary, with the
// result left where the caller keeps it: the same result, error and space
// used, also for a space without room for the rest beside the text and for
// a space whose bookkeeping does not agree with the text.
TEST(TrimLeadingBlanksInPlace, DoesWhatTrimLeadingBlanksOfATemporaryDoes) {
  struct Case {
    std::string text;
    std::uint32_t room;
    ErrorCode error = 0;
    std::uint32_t lost = 0;  // taken out of the space's count behind the text's back
  };
  const std::string longText = "  " + std::string(100, 'x');
  const std::vector<Case> cases = {
      {" 1", kNearDataCapacity},
      {"   ab  ", kNearDataCapacity},
      {"ab", kNearDataCapacity},
      {"   ", kNearDataCapacity},
      {"", kNearDataCapacity},
      {" 12345678901234", kNearDataCapacity},   // a short text, to its last byte
      {" 123456789012345", kNearDataCapacity},  // one byte past the short ones
      {longText, kNearDataCapacity},
      {" 1", TextCost(2) + TextCost(1) - 1, 14},  // no room for "1" beside " 1"
      {" 1", TextCost(2) + TextCost(1)},
      {"   ", TextCost(3)},
      {"ab", TextCost(2)},  // nothing to trim: no room is needed beside it
      // The release of the untrimmed text finds less in use than it costs.
      {" 1", kNearDataCapacity, message::kStringSpaceCorrupt, TextCost(2)},
      {" 1", kNearDataCapacity, 0, TextCost(1)},
      {"   ", kNearDataCapacity, message::kStringSpaceCorrupt, 1},
  };
  for (const Case& c : cases) {
    const std::string what =
        "'" + c.text + "' in " + std::to_string(c.room) + " less " + std::to_string(c.lost);
    ScriptedMachine copyMachine;
    Runtime copy(copyMachine, c.room);
    Text copied;
    const ErrorCode copyError = RaisedCode([&] {
      Text text = NewText(copy, c.text);
      static_cast<void>(copy.nearData.Give(c.lost));
      copied = TrimLeadingBlanks(copy, std::move(text));
    });

    ScriptedMachine inPlaceMachine;
    Runtime inPlace(inPlaceMachine, c.room);
    Text kept;
    const ErrorCode inPlaceError = RaisedCode([&] {
      kept = NewText(inPlace, c.text);
      static_cast<void>(inPlace.nearData.Give(c.lost));
      TrimLeadingBlanksInPlace(inPlace, kept);
    });

    EXPECT_EQ(copyError, c.error) << what;
    EXPECT_EQ(inPlaceError, copyError) << what;
    if (copyError == 0) {
      EXPECT_EQ(kept.bytes(), copied.bytes()) << what;
    } else {
      static_cast<void>(kept.Release());  // what the unwinding of the caller gives back
    }
    EXPECT_EQ(inPlace.nearData.used(), copy.nearData.used()) << what;
  }
}

TEST_F(TextOpsTest, RepeatFirstCharChecksTextBeforeCount) {
  struct Case {
    std::int16_t count;
    std::string text;
    ErrorCode error;
    std::string result;
  };
  const std::vector<Case> cases = {
      {0, "", 5, ""},  // the empty text is refused before the count is looked at
      {-1, "", 5, ""},
      {-1, "0", 5, ""},
      {0, "0", 0, ""},
      {3, "xyz", 0, "xxx"},  // only the first byte counts
      // Short runs and long ones are made apart; both have every byte.
      {16, "z", 0, std::string(16, 'z')},
      {17, "z", 0, std::string(17, 'z')},
      {300, "-", 0, std::string(300, '-')},
  };
  for (const Case& c : cases) {
    Text result;
    EXPECT_EQ(RaisedCode([&] { result = RepeatFirstChar(rt, c.count, std::string_view(c.text)); }),
              c.error)
        << c.count << " '" << c.text << "'";
    EXPECT_EQ(result.bytes(), c.result);
  }
}

TEST_F(TextOpsTest, ConcatTextRefusesOverlongResultBeforeTakingSpace) {
  const std::string full(32767, 'a');
  const std::string almost(32766, 'a');

  TextVariable held;
  AssignText(rt, std::string_view(full), held);
  const std::uint32_t before = rt.nearData.used();
  EXPECT_EQ(RaisedCode([&] { (void)ConcatText(rt, held, "b"); }), 5);
  EXPECT_EQ(rt.nearData.used(), before);
  ReleaseText(rt, held);

  {
    Text joined = ConcatText(rt, std::string_view(almost), "b");
    EXPECT_EQ(joined.length(), 32767);
    EXPECT_EQ(joined.bytes().back(), 'b');
  }
  // A temporary left text of 32766 bytes is extended where it lies.
  Text extended = ConcatText(rt, NewText(rt, almost), "c");
  EXPECT_EQ(extended.length(), 32767);
  EXPECT_EQ(extended.bytes().back(), 'c');
}

// ConcatOnto is ConcatText of a temporary left text, with the result left
// where the caller keeps it: the same result, error and space used, also
// for an empty left text, an overlong result and a space without room.
TEST(ConcatOnto, DoesWhatConcatTextOfATemporaryDoes) {
  struct Case {
    std::string left;
    std::string right;
    std::uint32_t room;
  };
  const std::string full(32767, 'a');
  const std::string almost(32766, 'a');
  const std::vector<Case> cases = {
      {"ab", "cd", kNearDataCapacity}, {"", "cd", kNearDataCapacity},
      {"ab", "", kNearDataCapacity},   {"", "", kNearDataCapacity},
      {full, "b", kNearDataCapacity},  {almost, "b", kNearDataCapacity},
      {"ab", "cd", TextCost(2) + 1},   {"ab", "cd", TextCost(2) + 2},
      {"", "cd", TextCost(2) - 1},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.left.size()) + "+" + c.right + " in " + std::to_string(c.room);
    ScriptedMachine concatMachine;
    Runtime concat(concatMachine, c.room);
    Text joined;
    const ErrorCode concatError = RaisedCode(
        [&] { joined = ConcatText(concat, NewText(concat, c.left), std::string_view(c.right)); });

    ScriptedMachine ontoMachine;
    Runtime onto(ontoMachine, c.room);
    Text kept = NewText(onto, c.left);
    const ErrorCode ontoError =
        RaisedCode([&] { ConcatOnto(onto, kept, std::string_view(c.right)); });

    EXPECT_EQ(ontoError, concatError) << what;
    if (concatError == 0) {
      EXPECT_EQ(kept.bytes(), joined.bytes()) << what;
    } else {
      kept.Release();  // what the unwinding of the caller gives back
    }
    EXPECT_EQ(onto.nearData.used(), concat.nearData.used()) << what;
  }
}

// A temporary right text is released by the operation itself, before the
// statement that made it ends.
TEST_F(TextOpsTest, ConcatOntoReleasesATemporaryRightText) {
  Text kept = NewText(rt, "ab");
  const std::uint32_t usedAfter = (ConcatOnto(rt, kept, NewText(rt, "cd")), rt.nearData.used());
  EXPECT_EQ(usedAfter, TextCost(4));
  EXPECT_EQ(kept.bytes(), "abcd");
}

TEST_F(TextOpsTest, ConsumedTemporariesGiveTheirSpaceBack) {
  {
    Text joined = ConcatText(rt, NewText(rt, "left"), NewText(rt, "right"));
    EXPECT_EQ(joined.bytes(), "leftright");
    EXPECT_EQ(rt.nearData.used(), TextCost(9));
    EXPECT_EQ(TextLength(rt, std::move(joined)), 9);
    EXPECT_EQ(rt.nearData.used(), 0u);
  }
  Text empty = ConcatText(rt, "", NewText(rt, ""));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(ConcatText(rt, "", NewText(rt, "r")).bytes(), "r");
  EXPECT_EQ(rt.nearData.used(), 0u);
}

TEST_F(TextOpsTest, AssignTextTakesOverTemporariesAndCopiesVariables) {
  TextVariable a;
  TextVariable b;
  AssignText(rt, NewText(rt, "first"), a);
  EXPECT_EQ(rt.nearData.used(), TextCost(5));  // taken over, not copied

  AssignText(rt, a, b);
  EXPECT_EQ(a.bytes(), "first");
  EXPECT_EQ(b.bytes(), "first");
  EXPECT_EQ(rt.nearData.used(), 2 * TextCost(5));

  AssignText(rt, "xy", a);  // the previous text is released
  EXPECT_EQ(rt.nearData.used(), TextCost(5) + TextCost(2));

  AssignText(rt, a, a);  // assigned to itself, the variable keeps its bytes
  EXPECT_EQ(a.bytes(), "xy");

  ReleaseText(rt, a);
  ReleaseText(rt, b);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(rt.nearData.used(), 0u);
}

TEST_F(TextOpsTest, ReleaseFindsBrokenBookkeeping) {
  TextVariable held;
  AssignText(rt, "abc", held);
  // Something gave the variable's space back behind its back.
  ASSERT_TRUE(rt.nearData.Give(rt.nearData.used()));
  EXPECT_EQ(RaisedCode([&] { ReleaseText(rt, held); }), 0x9000);
}

// Assigning releases the variable's old text with the same check, whether
// the new text is a temporary taken over or a copy.
TEST_F(TextOpsTest, AssignFindsBrokenBookkeepingOfTheOldText) {
  for (const bool temporary : {true, false}) {
    TextVariable held;
    AssignText(rt, "abc", held);
    ASSERT_TRUE(rt.nearData.Give(rt.nearData.used()));
    const ErrorCode error = RaisedCode([&] {
      if (temporary) {
        AssignText(rt, NewText(rt, "x"), held);
      } else {
        AssignText(rt, "xy", held);
      }
    });
    EXPECT_EQ(error, 0x9000) << (temporary ? "temporary" : "copy");
    EXPECT_EQ(rt.nearData.used(), 0u) << (temporary ? "temporary" : "copy");
  }
}

TEST(TextSpace, LongTempValueRunsOutOfStringSpace) {
  ScriptedMachine machine({.environment = {"TEMP=" + std::string(32000, 'D')}});
  Runtime rt(machine);
  TextVariable first;
  AssignText(rt, EnvironmentValue(rt, "TEMP"), first);
  // A second copy does not fit beside the first in the near data area.
  EXPECT_EQ(RaisedCode([&] { (void)EnvironmentValue(rt, "TEMP"); }), 14);
  EXPECT_EQ(rt.nearData.used(), TextCost(32000));
  ReleaseText(rt, first);
  EXPECT_EQ(EnvironmentValue(rt, "TEMP").length(), 32000);
}

TEST(TextSpace, ValueLongerThanATextCannotBeStored) {
  ScriptedMachine machine({.environment = {"TEMP=" + std::string(40000, 'D')}});
  Runtime rt(machine);
  EXPECT_EQ(RaisedCode([&] { (void)EnvironmentValue(rt, "TEMP"); }), 14);
}

TEST(EnvironmentValueTest, FirstEntryWithExactNameWins) {
  struct Case {
    std::vector<std::string> entries;
    std::string value;
  };
  const std::vector<Case> cases = {
      {{"TEMP=C:\\TMP"}, "C:\\TMP"},
      {{"TEMPDIR=X"}, ""},
      {{"temp=C:\\TMP"}, ""},
      {{"TEMP"}, ""},
      {{"TEMP="}, ""},
      {{"PATH=C:\\", "TEMP=A", "TEMP=B"}, "A"},
      {{"XTEMP=Q", "TEMPDIR=X", "TEMP=C:\\T=1 "}, "C:\\T=1 "},  // value taken as it stands
      {{}, ""},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine({.environment = c.entries});
    Runtime rt(machine);
    EXPECT_EQ(EnvironmentValue(rt, "TEMP").bytes(), c.value)
        << (c.entries.empty() ? std::string("(none)") : c.entries.back());
  }
}

// One run asks for names in any order and again: each is the value of the
// first entry of that name, or empty.
TEST(EnvironmentValueTest, EachNameAskedAgainHasItsOwnValue) {
  ScriptedMachine machine({.environment = {"PATH=C:\\", "TEMPDIR=X", "TEMP=A", "TEMP=B"}});
  Runtime rt(machine);
  const std::vector<std::pair<std::string, std::string>> asked = {
      {"TEMP", "A"},
      {"TEMP", "A"},
      {"PATH", "C:\\"},
      {"TEMP", "A"},
      {"TEMPDIR", "X"},
      {"NONE", ""},
      {"NONE", ""},
      {"TEMP", "A"},
      {"TEMPDIR", "X"},
      {"TEM", ""},
      {"PATH", "C:\\"},
      // A name of the same length as the last, alike but for one byte.
      {"PATX", ""},
      {"TEMP", "A"},
      {"TEMQ", ""},
      {"TEMPDIS", ""},
      {"TEMPDIR", "X"},
      {"SEMPDIR", ""},
  };
  for (const auto& [name, value] : asked) {
    EXPECT_EQ(EnvironmentValue(rt, std::string_view(name)).bytes(), value) << name;
  }
  EXPECT_EQ(rt.nearData.used(), 0u);
}

// The name asked last is found where it was only in the same block: a
// block handed over anew, with other entries or the same number of them, is
// searched again.
TEST(EnvironmentValueTest, ABlockHandedOverAnewIsSearchedAgain) {
  ScriptedMachine machine({.environment = {"TEMP=A"}});
  Runtime rt(machine);
  EXPECT_EQ(EnvironmentValue(rt, "TEMP").bytes(), "A");
  machine.faults().HandEnvironment({"PATH=C:\\", "TEMP=B"});
  EXPECT_EQ(EnvironmentValue(rt, "TEMP").bytes(), "B");
  machine.faults().HandEnvironment({"TEMP=C", "PATH=C:\\"});
  EXPECT_EQ(EnvironmentValue(rt, "TEMP").bytes(), "C");
  machine.faults().HandEnvironment({"PATH=C:\\"});
  EXPECT_EQ(EnvironmentValue(rt, "TEMP").bytes(), "");
  EXPECT_EQ(rt.nearData.used(), 0u);
}

TEST(EnvironmentValueTest, RefusesEmptyNameAndNamesWithBlankOrEquals) {
  ScriptedMachine machine({.environment = {"TE MP=1", "TE=1", "=1"}});
  Runtime rt(machine);
  for (std::string_view name : {"", "TE MP", "TE=", "=", " "}) {
    EXPECT_EQ(RaisedCode([&] { (void)EnvironmentValue(rt, name); }), 5) << "'" << name << "'";
  }
  EXPECT_EQ(rt.nearData.used(), 0u);
}

}  // namespace
}  // namespace morvalen
