// Texts longer than a text object holds: their bytes live in host memory,
// the memory a long text gives back is taken by the next long text when it
// is large enough, and new memory is taken when it is not. Whichever it is,
// every text keeps exactly its bytes and the space counts the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime.h"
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

}  // namespace
}  // namespace morvalen
