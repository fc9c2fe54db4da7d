// Texts longer than a text object holds: their bytes live in host memory,
// the memory a long text gives back is taken by the next long text when it
// is large enough, and new memory is taken when it is not. Whichever it is,
// every text keeps exactly its bytes and the space counts the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/spare_text_memory.h"
#include "core/text_bytes.h"
#include "core/text_space.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::ScriptedMachine;

TEST(LongTexts, KeepTheirBytesWhicheverMemoryTheyTake) {
  struct Case {
    std::size_t first;     // the new text's length
    std::size_t appended;  // then appended to it
  };
  // Each one longer or shorter than what the one before gave back; one
  // held in the object until its appended bytes take it past what it holds.
  constexpr std::size_t held = TextBytes::kInlineBytes;
  const std::vector<Case> cases = {
      {held + 36, 200}, {1000, 5}, {held + 6, 0}, {300, 3000},        {held + 1, held + 1},
      {5000, 1},        {2000, 0}, {held - 1, 2}, {held + 16, 20000},
  };
  ScriptedMachine machine;
  Runtime rt(machine);
  char fill = 'a';
  for (const Case& c : cases) {
    const std::string first(c.first, fill);
    const std::string appended(c.appended, static_cast<char>(fill + 1));
    // A short text beside it, made and released in between.
    Text beside = NewText(rt, "beside");
    Text text = NewText(rt, first);
    ASSERT_TRUE(text.Append(appended));
    EXPECT_EQ(text.bytes(), first + appended) << c.first << "+" << c.appended;
    EXPECT_EQ(beside.bytes(), "beside");
    EXPECT_EQ(rt.nearData.used(), TextCost(c.first + c.appended) + TextCost(6));
    fill = static_cast<char>(fill + 2);
  }
  EXPECT_EQ(rt.nearData.used(), 0u);
}

// An object whose long text was moved away or released holds the next text
// in its own bytes: what it is given later, by a store, an append or a move
// of a short text, is not written where the long text went.
TEST(LongTexts, AnObjectThatGaveItsLongTextAwayHoldsTheNextOneItself) {
  ScriptedMachine machine;
  Runtime rt(machine);
  const std::string longBytes(TextBytes::kInlineBytes + 50, 'L');
  const std::string otherLong(TextBytes::kInlineBytes + 50, 'M');

  // Moved away, then a text stored where the object lies.
  Text kept = NewText(rt, longBytes);
  Text moved = std::move(kept);
  NewTextInto(rt, kept, "xy");
  EXPECT_EQ(kept.bytes(), "xy");
  EXPECT_EQ(moved.bytes(), longBytes);

  // Moved away, then a short text moved in.
  Text second = NewText(rt, longBytes);
  Text away = std::move(second);
  second = NewText(rt, "ab");
  EXPECT_EQ(second.bytes(), "ab");
  EXPECT_EQ(away.bytes(), longBytes);

  // Released (its memory kept for the next long text), then a text stored
  // where it lies, then a long text made in the memory it gave back.
  Text released = NewText(rt, longBytes);
  ASSERT_TRUE(released.Release());
  NewTextInto(rt, released, "cd");
  const Text next = NewText(rt, otherLong);
  EXPECT_EQ(released.bytes(), "cd");
  EXPECT_EQ(next.bytes(), otherLong);

  // The bytes of a long text assigned short ones in their place.
  SpareTextMemory spare;
  TextBytes assigned(longBytes, spare);
  TextBytes shortBytes("ef", spare);
  assigned = std::move(shortBytes);
  EXPECT_EQ(assigned.view(), "ef");
}

}  // namespace
}  // namespace morvalen
